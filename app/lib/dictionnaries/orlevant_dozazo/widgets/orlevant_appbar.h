// The bar of the set-expressions screen: back, the title, and the information sheet
// about the dictionary.
#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace entry_parts {

// The bar of a dictionary page: back, the title and the information button; its icons
// follow the theme.
class DictionaryAppBar : public QWidget {
    Q_OBJECT
public:
    DictionaryAppBar(const QString &objectName, const QString &title, std::function<void()> onBack, std::function<void()> onInfo,
                     QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    std::function<void()> m_onBack;
};

} // namespace entry_parts

class ExpressionsAppBar : public entry_parts::DictionaryAppBar {
    Q_OBJECT
public:
    explicit ExpressionsAppBar(std::function<void()> onBack, QWidget *parent = nullptr);

    // Opens the information sheet on the root navigator.
    static void showInformation();
};

namespace entry_parts {
// A transparent bar: the back arrow, the centred title, the information button.
QWidget *dictionaryAppBar(QWidget *bar, const QString &title, std::function<void()> onBack, std::function<void()> onInfo);
// Paints the bar's icons again in the current text colour (after a theme change).
void recolourAppBar(QWidget *bar);
// The top of an information sheet: the cover on the left, then the title, the author
// and the grey subtitle (translation keys) above each other; laid out in content.
QHBoxLayout *informationHeader(QWidget *content, const QColor &text, const QString &cover, const QString &titleKey,
                               const QString &authorKey, const QString &subtitleKey);
} // namespace entry_parts
