// The settings page (the tab shell's fourth page and "/settings"): the profile card,
// the general options beside the preferences, the social links beside the logout card,
// and the ornament, in one scrolling column.
#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class GeneralCard;
class QScrollArea;
class QSvgRenderer;
class QVBoxLayout;
class SocialMediaCard;
class UserPreferenceCard;
class UserProfilContainer;
namespace router { class Route; }

class SettingScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxWidth = 900;

    explicit SettingScreen(QWidget *parent = nullptr);

    UserProfilContainer *profileCard() const { return m_profile; }
    GeneralCard *generalCard() const { return m_general; }
    UserPreferenceCard *preferenceCard() const { return m_preferences; }
    SocialMediaCard *socialMediaCard() const { return m_social; }
    QWidget *logoutCard() const { return m_logout; }

    void _showLogoutDialog();

signals:
    // A confirmed logout failed; the dialog stays open with the error shown.
    void logoutFailed();

private:
    void build();
    static QCoro::Task<> signOut(QPointer<SettingScreen> screen, QPointer<router::Route> dialog);

    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    UserProfilContainer *m_profile = nullptr;
    GeneralCard *m_general = nullptr;
    UserPreferenceCard *m_preferences = nullptr;
    SocialMediaCard *m_social = nullptr;
    QWidget *m_logout = nullptr;
};
