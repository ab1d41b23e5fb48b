// The REST transport against a loopback HTTP server that records the exact requests.
#include "lib/core/repositories/supabase_queries.h"
#include "packages/supabase/rest_transport.h"

#include "tests/support/test_support.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// One request as the loopback server parsed it. Header names are lower-cased on insert, so lookups
// such as "content-length" or "apikey" match whatever case the client sent.
struct Request {
    QByteArray method, target, body;
    QMap<QByteArray, QByteArray> headers; // lower-case names
};

// Answers each request with the next prepared response (or stays silent).
class LoopbackServer {
public:
    // A prepared reply. The defaults give a 200 with an empty JSON list. When silent is set, the
    // request is still recorded, but nothing is written back and the socket stays open, so the
    // client has to give up by its own timeout.
    struct Response {
        int status = 200;
        QByteArray body = "[]";
        bool silent = false;
    };

    // Listens on port 0 so the system picks a free port. Each accepted socket is wired to read()
    // on readyRead and deleted once it disconnects. Both connections use the socket as their
    // context, so they end when the socket does.
    LoopbackServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // The base address the fixture gives to the transport. It uses the port actually chosen by
    // listen().
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }

    // Requests are appended in arrival order. Responses are taken from the front, one per complete
    // request; once the list is empty, each request gets the default Response.
    QList<Request> requests;
    QList<Response> responses;

private:
    // Bytes are gathered per socket because one request can arrive over several readyRead signals.
    // Parsing waits first for the blank line that ends the headers, then for a body of
    // Content-Length bytes. Until both are present, the method returns and re-parses the headers
    // on the next call.
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // The body starts at headerEnd + 4, just past the four-byte "\r\n\r\n" separator.
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        // Splitting on '\n' leaves a '\r' at the end of each line; trimmed() removes it.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        // The request line reads like "GET /rest/v1/x?a=b HTTP/1.1", so part 0 is the method and
        // part 1 is the target. value() yields an empty array if a part is missing.
        const QList<QByteArray> first = lines.front().trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // colon > 0 skips lines that have no header name before the colon.
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // With no Content-Length, as on a GET, the body length is 0. The request is then complete
        // as soon as the headers are.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // Example: headerEnd 120 and length 30 need at least 154 buffered bytes before the request
        // is taken.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // The buffer is dropped only once the request is complete, so a later request on the same
        // socket starts from empty bytes.
        m_buffers.remove(socket);
        requests.append(request);
        const Response response = responses.isEmpty() ? Response{} : responses.takeFirst();
        if (response.silent)
            return;
        // The status is the one the test chose. The exact Content-Length and "Connection: close"
        // let the client know where the body ends.
        socket->write("HTTP/1.1 " + QByteArray::number(response.status) + " X\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(response.body.size()) + "\r\n\r\n" + response.body);
        // disconnectFromHost closes only after the written reply has been flushed. The
        // disconnected signal then deletes the socket.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    // Partial request bytes, keyed by socket pointer, until each request is complete.
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Each test gets a fresh server and transport. The 300 ms timeout keeps the silent-server case
// short.
class RestTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture keeps its own shared pointer to the transport that the client uses. That
        // lets a test call selectUrl directly while queries go through the installed client.
        transport = std::make_shared<supabase::RestTransport>(server.url(), QStringLiteral("anon-key"), std::chrono::milliseconds(300));
        // install makes this client the one SupabaseQueries reaches. TearDown installs nullptr so
        // no client outlives the test.
        supabase::SupabaseClient::install(std::make_unique<supabase::SupabaseClient>(transport));
    }
    void TearDown() override { supabase::SupabaseClient::install(nullptr); }

    // Every request must carry the key twice: as the apikey header and as a Bearer authorization.
    void expectKeyHeaders(const Request &r)
    {
        EXPECT_EQ(r.headers.value("apikey"), "anon-key");
        EXPECT_EQ(r.headers.value("authorization"), "Bearer anon-key");
    }

    LoopbackServer server;
    std::shared_ptr<supabase::RestTransport> transport;
};

// The three reads must become GET requests whose targets match byte for byte, including column
// lists, order clauses and paging.
TEST_F(RestTransportTest, TableReadsAreGetRequestsWithTheirFilterSyntax)
{
    // A null translate1 in the reply must come out as an empty optional.
    server.responses.append({200, R"([{"id": 61, "word": "да", "word1": "да", "translate": "<b>отец</b>", "translate1": null}])"});
    const auto page = testing_support::run(SupabaseQueries::getTarkunWords(60, 100));
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(page[0]->id(), 61);
    EXPECT_FALSE(page[0]->translation1().has_value());

    // In the expected target, the letter appears percent-encoded and is followed by %25, an
    // encoded '%'. The ilike filter therefore matches words that begin with the letter.
    testing_support::run(SupabaseQueries::getDunhaverWordsByLetter(QString::fromUtf8("Ӏ"), 0));
    // The expected target shows "x7" sent as 0 in the in.(…) list.
    testing_support::run(SupabaseQueries::getSavedProverbs({"12", "x7"}));

    ASSERT_EQ(server.requests.size(), 3);
    const QByteArray expected[] = {
        "/rest/v1/tarkun_dozazo?select=id,word,word1,translate,translate1&order=word1.asc.nullslast&offset=60&limit=100",
        "/rest/v1/dunhaver_dozazo?select=id,word,translation,example,plural,pronunciation&word=ilike.%D3%80%25&order=word.asc.nullslast&offset=0&limit=100",
        "/rest/v1/kicanash?select=id,kic,translation_ru,translation_fr,translation_en&id=in.(12,0)",
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(server.requests[i].method, "GET");
        EXPECT_EQ(server.requests[i].target, expected[i]);
        expectKeyHeaders(server.requests[i]);
    }
}

// A procedure call is a POST to /rest/v1/rpc/<name> with a JSON body of named arguments. The
// reply's id "3", given as text, is read as the number 3.
TEST_F(RestTransportTest, ProcedureCallsPostTheirNamedArguments)
{
    server.responses.append({200, R"([{"id": "3", "word": "ваша", "translation": "брат"}])"});
    const auto words = testing_support::run(SupabaseQueries::searchCustomWord(QString::fromUtf8("ваша.")));
    ASSERT_EQ(words.size(), 1);
    EXPECT_EQ(words[0]->id(), 3);
    ASSERT_EQ(server.requests.size(), 1);
    const Request &r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/rest/v1/rpc/search_custom_word");
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    expectKeyHeaders(r);
    // The body is compared as a parsed map, so key order and spacing do not matter. The expected
    // term shows that the trailing "." was dropped.
    EXPECT_EQ(QJsonDocument::fromJson(r.body).toVariant().toMap(), (QVariantMap{{"search_term", QString::fromUtf8("ваша")}}));
}

// Builds the query by hand and checks only the URL, so no request is sent. "a,b" is wrapped in %22
// quotes so its comma is not read as a list separator; "c" stays bare.
TEST_F(RestTransportTest, ValuesThatTheListSyntaxReservesAreQuoted)
{
    supabase::TableQuery query;
    query.table = QStringLiteral("custom_words");
    backend::dictionary::TableFilter filter;
    filter.kind = backend::dictionary::TableFilter::Kind::In;
    filter.column = QStringLiteral("word");
    filter.values = {QStringLiteral("a,b"), QStringLiteral("c")};
    query.filters.push_back(filter);
    // With these order flags, the expected URL shows word.desc.nullsfirst.
    query.orders.push_back({QStringLiteral("word"), false, true});
    // mid() cuts off the server's base address so only the path and query are compared. With no
    // columns given, select=* is used.
    EXPECT_EQ(transport->selectUrl(query).toEncoded().mid(server.url().toEncoded().size()),
              "/rest/v1/custom_words?select=*&word=in.(%22a,b%22,c)&order=word.desc.nullsfirst");
}

TEST_F(RestTransportTest, ServerRefusalsCarryTheServersMessage)
{
    // For a refusal with a JSON body, what() is the server's "message" and status() keeps the HTTP
    // code.
    server.responses.append({400, R"({"code": "42703", "message": "column tarkun_dozazo.colour does not exist"})"});
    try {
        testing_support::run(SupabaseQueries::getTarkunWords(0, 10));
        // Reached only if run() returned instead of throwing.
        ADD_FAILURE() << "no failure";
    } catch (const supabase::SupabaseException &e) {
        EXPECT_STREQ(e.what(), "column tarkun_dozazo.colour does not exist");
        EXPECT_EQ(e.status(), 400);
    }
    // A body that is not JSON is a failure. So is a 200 whose JSON is an object where a list was
    // expected.
    server.responses.append({404, "not json"});
    EXPECT_THROW(testing_support::run(SupabaseQueries::searchQuranicVerses(QStringLiteral("x"))), supabase::SupabaseException);
    server.responses.append({200, R"({"not": "a list"})"});
    EXPECT_THROW(testing_support::run(SupabaseQueries::getProverbs(0)), supabase::SupabaseException);
}

TEST_F(RestTransportTest, ASilentServerEndsInAFailure)
{
    // The server records this request and never answers. The transport's 300 ms timeout must turn
    // that into a SupabaseException.
    server.responses.append({200, {}, true});
    EXPECT_THROW(testing_support::run(SupabaseQueries::getProverbs(0)), supabase::SupabaseException);
}

// Uses no fixture. initialize must refuse a plain http address, "local:" with nothing after it,
// and an empty key. An https address with a key becomes the installed, non-local instance, which
// the test removes itself.
TEST(SupabaseClientAddress, OnlyHostedOrLocalAddressesWithAKey)
{
    EXPECT_THROW(supabase::SupabaseClient::initialize(QStringLiteral("http://example.org"), QStringLiteral("k")), supabase::SupabaseException);
    EXPECT_THROW(supabase::SupabaseClient::initialize(QStringLiteral("local:"), QStringLiteral("k")), supabase::SupabaseException);
    EXPECT_THROW(supabase::SupabaseClient::initialize(QStringLiteral("https://example.org"), QString()), supabase::SupabaseException);
    auto *client = supabase::SupabaseClient::initialize(QStringLiteral("https://example.org"), QStringLiteral("k"));
    EXPECT_EQ(supabase::SupabaseClient::instance(), client);
    EXPECT_FALSE(client->isLocal());
    supabase::SupabaseClient::install(nullptr);
}

} // namespace
