// The favourites page of the tab shell: a title, three tabs with fixed Chechen labels
// and the view of the selected tab. Only the
// selected tab's view exists; choosing another tab makes that one anew, so it loads
// its list again.
#pragma once

#include "lib/favourites/saved_tab.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>

class QLabel;
class QVBoxLayout;

namespace favourites {

// One tab of the bar: its label, and the indicator under it while selected.
class FavouritesTab : public QAbstractButton {
    Q_OBJECT
public:
    FavouritesTab(const QString &label, QWidget *parent = nullptr);

    QString label() const { return text(); }
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
} // namespace favourites

class Favourites : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabCount = 3;
    static constexpr double kMaxWidth = 800;
    // Words, proverbs, set expressions.
    static const QStringList &tabLabels();

    explicit Favourites(QWidget *parent = nullptr);

    int currentIndex() const { return m_index; }
    // The tab controller: shows the tab's view, made anew, unless it is the current one.
    void setCurrentIndex(int index);
    favourites::FavouritesTab *tab(int index) const { return m_tabs.at(std::size_t(index)); }
    favourites::SavedTab *currentView() const { return m_view; }

signals:
    void currentIndexChanged(int index);

private:
    void showView(int index);

    int m_index = -1;
    std::array<favourites::FavouritesTab *, kTabCount> m_tabs{};
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QPointer<favourites::SavedTab> m_view;
};
