// The bar of the proverbs screen: back, the title, and the information sheet about
// the collection.
#pragma once

#include <QWidget>

#include <functional>

class ProverbsAppBar : public QWidget {
    Q_OBJECT
public:
    explicit ProverbsAppBar(std::function<void()> onBack, QWidget *parent = nullptr);

    // Opens the information sheet on the root navigator.
    static void showInformation();

protected:
    void changeEvent(QEvent *event) override;

private:
    std::function<void()> m_onBack;
};
