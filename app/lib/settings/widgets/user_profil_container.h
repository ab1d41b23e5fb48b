// The settings' profile card: the avatar and the shown name of the signed-in user, their
// statistics, and the change of the shown name (dialog, confirmation, 14-day notice).
#pragma once

#include "lib/core/models/user_stats.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class ElidedLabel;
class QVBoxLayout;
class UserAvatar;
class UserInfosWidget;

class UserProfilContainer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 30; // UTF-16 code units
    static constexpr int kMinNameLength = 3;
    static inline const QString kFallbackName = QStringLiteral("User");

    explicit UserProfilContainer(QWidget *parent = nullptr);

    // The updated name when set; else the signed-in user's display name; else "User".
    static QString shownName();

    const UserStats &stats() const { return m_stats; }
    // What the change-name field holds; kept while the card lives.
    const QString &typedName() const { return m_typedName; }

    UserAvatar *avatar() const { return m_avatar; }
    ElidedLabel *nameLabel() const { return m_name; }
    UserInfosWidget *infos() const { return m_infos; }

    void showChangeNameDialog();

signals:
    // After the statistics arrived, and after a name change has ended (changed or not).
    void statsLoaded();
    void nameChangeFinished(bool changed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> loadStats(QPointer<UserProfilContainer> card, QString email);
    static QCoro::Task<> confirmAndChange(QPointer<UserProfilContainer> card, QPointer<QWidget> dialog, QString name);
    static QCoro::Task<bool> changeName(QString name);
    void rebuild();
    void shake();

    UserStats m_stats;
    QString m_typedName;
    QVBoxLayout *m_layout = nullptr;
    UserAvatar *m_avatar = nullptr;
    ElidedLabel *m_name = nullptr;
    UserInfosWidget *m_infos = nullptr;
    bool m_shaken = false;
};
