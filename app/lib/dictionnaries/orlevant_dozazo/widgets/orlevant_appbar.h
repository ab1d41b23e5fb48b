// The bar of the set-expressions screen: back, the title, and the information sheet
// about the dictionary.
#pragma once

#include <QWidget>

#include <functional>

class ExpressionsAppBar : public QWidget {
    Q_OBJECT
public:
    explicit ExpressionsAppBar(std::function<void()> onBack, QWidget *parent = nullptr);

    // Opens the information sheet on the root navigator.
    static void showInformation();

protected:
    void changeEvent(QEvent *event) override;

private:
    std::function<void()> m_onBack;
};

namespace entry_parts {
// A transparent bar: the back arrow, the centred title, the information button.
QWidget *dictionaryAppBar(QWidget *bar, const QString &title, std::function<void()> onBack, std::function<void()> onInfo);
// Paints the bar's icons again in the current text colour (after a theme change).
void recolourAppBar(QWidget *bar);
} // namespace entry_parts
