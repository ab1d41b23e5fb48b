// The tab shell: the navigation rail, a thin divider and the page of the selected tab.
// The page is made anew at every state of TabBloc and the old one is removed, so a
// page starts afresh at each visit; the change cross-fades over 300 ms.
#pragma once

#include "lib/bottom_navigation/tab_bloc.h"

#include <QEasingCurve>
#include <QPointer>
#include <QWidget>

class NavigationRail;
class QLabel;
class QVariantAnimation;

class _DesktopTabScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSwitchDurationMs = 300;

    explicit _DesktopTabScreen(TabBloc *bloc, QWidget *parent = nullptr);

    NavigationRail *rail() const { return m_rail; }
    QWidget *currentPage() const { return m_page; }
    bool isSwitching() const;
    // The change of pages, running while a page fades in.
    QVariantAnimation *fade() const { return m_fade; }
    // The curve the incoming page's opacity follows.
    static QEasingCurve switchInCurve();

signals:
    // A new page was put in place (its fade may still run).
    void pageChanged(QWidget *page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showState(const TabState &state, bool animate);

    TabBloc *m_bloc;
    NavigationRail *m_rail;
    QWidget *m_pageArea;
    QPointer<QWidget> m_page;
    QLabel *m_outgoing;  // a picture of the old page while it fades out
    QVariantAnimation *m_fade;
};

// The shell at "/tab". Given no holder, it takes the nearest TabBloc above it once it
// is first shown.
class TabScreen : public QWidget {
    Q_OBJECT
public:
    explicit TabScreen(TabBloc *bloc = nullptr, QWidget *parent = nullptr);

    _DesktopTabScreen *desktop() const { return m_desktop; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build(TabBloc *bloc);

    _DesktopTabScreen *m_desktop = nullptr;
};
