// The preferences card: the interface language, the colour theme and the three push
// switches (expression of the day, proverb of the day, new poems).
#pragma once

#include "lib/core/theme/app_theme.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class ChangeNotificationSwitch;
class ElidedLabel;
class QComboBox;
class ThemeCubit;
class ThemeSquare;

class UserPreferenceCard : public QWidget {
    Q_OBJECT
public:
    // Shown names and language codes, by position.
    static const QStringList &langs();
    static const QStringList &locales();

    struct ThemeColours {
        AppTheme theme;
        QColor first;
        QColor second;
    };
    // The squares, left to right.
    static const QList<ThemeColours> &themeSquares();

    explicit UserPreferenceCard(QWidget *parent = nullptr);

    // The shown name of the stored "locale" ("Нохчийн" for anything else or nothing).
    static QString getCurrentLanguage();
    // The code at the name's place in langs(); else the stored "locale", else "no".
    static QString _getLocaleFromLanguage(const QString &name);

    // Applies a picked language: stores and switches it, tells the back end, moves the
    // daily topics. Empty names do nothing.
    void onLanguagePicked(const QString &name);

    bool expressionFlag() const { return m_dailyAlar; }
    bool proverbFlag() const { return m_dailyKic; }
    bool newPoemFlag() const { return m_newPoemSub; }

    QComboBox *languageBox() const { return m_language; }
    const QList<ThemeSquare *> &squares() const { return m_squares; }
    ChangeNotificationSwitch *expressionSwitch() const { return m_expressionSwitch; }
    ChangeNotificationSwitch *proverbSwitch() const { return m_proverbSwitch; }
    ChangeNotificationSwitch *newPoemSwitch() const { return m_newPoemSwitch; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString changeLocale(const QString &name);
    // A row's label, its text the translation of key in the language of the moment.
    ElidedLabel *rowLabel(const QString &key);
    void retranslate();
    void followTheme();
    void markTheme(AppTheme theme);

    bool m_dailyAlar = false;
    bool m_dailyKic = false;
    bool m_newPoemSub = false;
    QComboBox *m_language = nullptr;
    QList<ThemeSquare *> m_squares;
    ChangeNotificationSwitch *m_expressionSwitch = nullptr;
    ChangeNotificationSwitch *m_proverbSwitch = nullptr;
    ChangeNotificationSwitch *m_newPoemSwitch = nullptr;
    ThemeCubit *m_themeCubit = nullptr;
    QList<std::pair<ElidedLabel *, QString>> m_labels;
};
