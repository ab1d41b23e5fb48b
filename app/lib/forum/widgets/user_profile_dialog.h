// The profile dialog of a community user: the avatar over a card with the name, a menu
// to report the user and the statistics row, loaded from the user's document each time
// the dialog opens.
#pragma once

#include "lib/core/models/user_stats.h"

#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class PopupMenuButton;
class UserAvatar;
class UserInfosWidget;

class UserProfileContentBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAvatarRadius = 45;
    static constexpr int kCornerRadius = 20;

    UserProfileContentBox(QString name, QString email, const UserStats &stats, QWidget *parent = nullptr);

    const QString &name() const { return m_name; }
    const QString &email() const { return m_email; }
    UserAvatar *avatar() const { return m_avatar; }
    QLabel *nameLabel() const { return m_nameLabel; }
    PopupMenuButton *menuButton() const { return m_menu; }
    UserInfosWidget *infos() const { return m_infos; }
    // The card under the avatar (45 below the top).
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // "report": asks, then reports without waiting and thanks at once.
    void askToReport();
    void elideName();

    QString m_name;
    QString m_email;
    QWidget *m_card;
    UserAvatar *m_avatar;
    QLabel *m_nameLabel;
    PopupMenuButton *m_menu;
    UserInfosWidget *m_infos;
};

class UserProfileDialog : public QWidget {
    Q_OBJECT
public:
    enum class Status { Loading, Loaded, NotFound, Failed };
    static constexpr int kWidth = 340;

    UserProfileDialog(QString name, QString email, QWidget *parent = nullptr);

    const QString &name() const { return m_name; }
    const QString &email() const { return m_email; }
    Status status() const { return m_status; }
    // The content box once the statistics came, else null.
    UserProfileContentBox *contentBox() const { return m_box; }
    // "Error: " and why, when there is nothing to show.
    QString errorText() const;

    QSize sizeHint() const override;

signals:
    void statusChanged(UserProfileDialog::Status status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> load();
    void show(QWidget *content, Status status);

    QString m_name;
    QString m_email;
    Status m_status = Status::Loading;
    QWidget *m_content = nullptr;
    UserProfileContentBox *m_box = nullptr;
    QLabel *m_error = nullptr;
};

// Opens the profile dialog of the user on the root navigator (nothing without one).
UserProfileDialog *showUserProfileDialog(const QString &name, const QString &email);

inline constexpr const char *kUserProfileDialogName = "userProfileDialog";
inline constexpr const char *kReportUserDialogName = "reportUserDialog";
