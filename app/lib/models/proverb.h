// A proverb (table "kicanash", or the proverb-of-the-day document).
#pragma once

#include "lib/models/change_notifier.h"
#include "lib/models/row_values.h"

#include <QVariantMap>

#include <memory>
#include <optional>

// The constructor's named parameters.
struct ProverbNamed {
    std::optional<QString> translationEn;
    std::optional<QString> translationFr;
    bool isSaved = false;
};

class Proverb : public ChangeNotifier {
    Q_OBJECT
public:
    using Named = ProverbNamed;
    Proverb(qint64 id, QString kic, std::optional<QString> translationRu, Named named = {});

    // Throw models::EntryFormatException for a row or document that cannot be an entry.
    static std::shared_ptr<Proverb> fromSupabase(const QVariantMap &row);
    // The same from a row read in place.
    static std::shared_ptr<Proverb> fromRow(const models::RowView &row);
    static std::shared_ptr<Proverb> fromJson(const QVariantMap &document);

    static bool isInFavourites(const QString &id);

    qint64 id() const { return m_id; }
    const QString &kic() const { return m_kic; }
    const std::optional<QString> &translationRu() const { return m_translationRu; }
    const std::optional<QString> &translationFr() const { return m_translationFr; }
    const std::optional<QString> &translationEn() const { return m_translationEn; }
    bool isSaved() const { return m_isSaved; }
    void setIsSaved(bool saved) { m_isSaved = saved; }
    void changeIsSaved(bool saved);

private:
    qint64 m_id;
    QString m_kic;
    std::optional<QString> m_translationRu, m_translationFr, m_translationEn;
    bool m_isSaved;
};
