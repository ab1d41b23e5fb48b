// The dictionary database client: one per process, its transport chosen by the address
// ("https://..." for the hosted service, "local:<path>" for the embedded database).
#pragma once

#include <QString>
#include <memory>
#include <stdexcept>

namespace supabase {

class SupabaseException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SupabaseClient {
public:
    // Throws SupabaseException for an address of neither kind or a missing key.
    static SupabaseClient *initialize(const QString &url, const QString &anonKey);
    // The client made by initialize; null before.
    static SupabaseClient *instance();

    const QString &url() const { return m_url; }
    const QString &anonKey() const { return m_anonKey; }
    bool isLocal() const { return m_url.startsWith(QLatin1String("local:")); }

private:
    SupabaseClient(QString url, QString anonKey);
    QString m_url;
    QString m_anonKey;
};

} // namespace supabase
