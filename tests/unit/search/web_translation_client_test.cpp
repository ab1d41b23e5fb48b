/*
 * Checks the web translation client against a loopback HTTP server: the exact query it sends, the
 * token it derives from the text, how it turns reply bodies into text or failures, and which
 * replies, timeouts and base addresses it refuses. Each network test points fresh settings at a
 * new server and runs the asynchronous translate call to completion through testing_support::run.
 * It then inspects the request targets that the server recorded.
 */
#include "lib/dictionnaries/translation/web_translation_client.h"
#include "loopback_http_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

using translation::WebTranslationClient;
using translation::WebTranslationException;
using translation::WebTranslationSettings;

namespace {

// Every network test starts from these settings. The timeout test lowers the 3000 ms to 200 ms,
// FailedReplies overrides maxReplyBytes, and all other fields keep their defaults.
WebTranslationSettings settingsFor(const LoopbackHttpServer &server)
{
    WebTranslationSettings settings;
    settings.baseUrl = QUrl(server.baseUrl());
    settings.timeout = std::chrono::milliseconds(3000);
    return settings;
}

} // namespace

TEST(WebTranslationClient, RequestKeysInOrder)
{
    LoopbackHttpServer server;
    // The reply is a nested JSON array whose first element lists segments, and translate returns
    // the first string of each segment.
    server.setReply(200, R"([[["дом",null]],null,"en"])");
    WebTranslationClient client(settingsFor(server));
    // The text mixes &, =, + and #, so the decoded q item matches only if the client
    // percent-encodes them rather than letting them split the query or start a fragment.
    const QString text = QStringLiteral("house & garden=1+2 #x");
    EXPECT_EQ(testing_support::run(client.translate(text)), QStringLiteral("дом"));

    ASSERT_EQ(server.targets().size(), 1);
    const QUrl target(QString::fromLatin1(server.targets().first()));
    EXPECT_EQ(target.path(), QStringLiteral("/translate_a/single"));
    // Comparing the decoded list, rather than looking items up, checks the values and also the
    // order of the keys, with q last.
    const QList<QPair<QString, QString>> items = QUrlQuery(target).queryItems(QUrl::FullyDecoded);
    const QList<QPair<QString, QString>> expected = {
        {"client", "t"}, {"sl", "auto"}, {"tl", "ru"}, {"hl", "ru"}, {"dt", "t"}, {"ie", "UTF-8"}, {"oe", "UTF-8"},
        {"otf", "1"}, {"ssel", "0"}, {"tsel", "0"}, {"kc", "7"}, {"tk", WebTranslationClient::requestToken(text)},
        {"q", text},
    };
    EXPECT_EQ(items, expected);
}

TEST(WebTranslationClient, RequestTokenDependsOnTheTextOnly)
{
    // The token depends on the text alone: equal input gives an equal token and a one-letter
    // change gives a different one. Even an empty string yields a token containing a dot.
    EXPECT_EQ(WebTranslationClient::requestToken(QStringLiteral("house")),
              WebTranslationClient::requestToken(QStringLiteral("house")));
    EXPECT_NE(WebTranslationClient::requestToken(QStringLiteral("house")),
              WebTranslationClient::requestToken(QStringLiteral("horse")));
    EXPECT_TRUE(WebTranslationClient::requestToken(QString()).contains(QLatin1Char('.')));
}

TEST(WebTranslationClient, ParseReply)
{
    // Each case pairs a reply body with the expected text, and an empty optional marks a body that
    // must throw WebTranslationException.
    const struct {
        const char *body;
        std::optional<QString> text; // nothing: a failure
    } cases[] = {
        {R"([[["дом","house"]],null,"en"])", QStringLiteral("дом")},
        {R"([[["Большой ","Big "],["дом.","house."]],null,"en"])", QStringLiteral("Большой дом.")},
        {R"([[["a",""],[null,"x"],["","y"],["b"]]])", QStringLiteral("ab")},
        {R"([null,null,"en"])", QString()},
        {R"([[]])", QString()},
        {"", std::nullopt},
        {"not json", std::nullopt},
        {R"([[["дом")", std::nullopt},
        {R"({"sentences":[]})", std::nullopt},
        {R"("дом")", std::nullopt},
        {R"([])", std::nullopt},
        {R"(["дом"])", std::nullopt},
        {R"([["дом"]])", std::nullopt},
        {R"([[[]]])", std::nullopt},
        {R"([[[5,"x"]]])", std::nullopt},
        {R"([[["a"],{"b":1}]])", std::nullopt},
    };
    // Read off the cases: a segment whose first item is null, empty or absent adds nothing, so the
    // mixed case gives "ab". A null or empty outer list gives an empty string. Non-JSON, truncated
    // JSON, an object, a bare string, an empty array, a non-array segment, an empty segment or a
    // number as first item all throw.
    for (const auto &c : cases) {
        if (c.text) {
            EXPECT_EQ(WebTranslationClient::parseReply(c.body), *c.text) << c.body;
        } else {
            EXPECT_THROW(WebTranslationClient::parseReply(c.body), WebTranslationException) << c.body;
        }
    }
}

TEST(WebTranslationClient, FailedReplies)
{
    // Each case is a reply the client must reject, together with the byte cap it runs under. Only
    // the last case lowers the cap, to 1024 bytes, against a body of more than 4096 bytes.
    const struct {
        const char *name;
        int status;
        QByteArray body;
        qint64 cap;
    } cases[] = {
        {"not found", 404, R"([[["дом"]]])", 1 << 20},
        {"server error", 500, "", 1 << 20},
        {"redirect without target", 302, "", 1 << 20},
        {"malformed JSON", 200, "<html>", 1 << 20},
        {"not an array", 200, R"({"a":1})", 1 << 20},
        {"too large", 200, R"([[[")" + QByteArray(4096, 'a') + R"("]]])", 1024},
    };
    for (const auto &c : cases) {
        LoopbackHttpServer server;
        server.setReply(c.status, c.body);
        WebTranslationSettings settings = settingsFor(server);
        settings.maxReplyBytes = c.cap;
        WebTranslationClient client(settings);
        EXPECT_THROW(testing_support::run(client.translate(QStringLiteral("house"))), WebTranslationException) << c.name;
        // Exactly one request reaches the server per case, so a failing status or body is neither
        // retried nor followed, and the 302 carries no target.
        EXPECT_EQ(server.targets().size(), 1) << c.name;
    }
}

TEST(WebTranslationClient, UnansweredRequestTimesOut)
{
    LoopbackHttpServer server;
    // A silent server takes the request but never answers, so only the 200 ms timeout can end
    // translate, and it must end with WebTranslationException.
    server.setSilent(true);
    WebTranslationSettings settings = settingsFor(server);
    settings.timeout = std::chrono::milliseconds(200);
    WebTranslationClient client(settings);
    EXPECT_THROW(testing_support::run(client.translate(QStringLiteral("house"))), WebTranslationException);
}

TEST(WebTranslationClient, AddressSetting)
{
    // The environment variable overrides the base address. Once it is removed, fromEnvironment
    // falls back to an https address with a non-empty host.
    qputenv("TRANSLATION_ENDPOINT_URL", "http://127.0.0.1:9");
    EXPECT_EQ(WebTranslationSettings::fromEnvironment().baseUrl, QUrl(QStringLiteral("http://127.0.0.1:9")));
    qunsetenv("TRANSLATION_ENDPOINT_URL");
    const QUrl fallback = WebTranslationSettings::fromEnvironment().baseUrl;
    EXPECT_EQ(fallback.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(fallback.host().isEmpty());

    // Refused before any request: not http(s), or plain http to another machine.
    const char *refused[] = {"file:///etc", "ftp://127.0.0.1/", "http://192.0.2.1/", "http://translate.example/", "https://"};
    for (const char *address : refused) {
        WebTranslationSettings settings;
        settings.baseUrl = QUrl(QString::fromLatin1(address));
        WebTranslationClient client(settings);
        EXPECT_THROW(testing_support::run(client.translate(QStringLiteral("house"))), WebTranslationException) << address;
    }
}
