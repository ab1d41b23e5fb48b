/*
 * Builds the stacked view shared by the favourites tabs: four pages (a spinner, the card list with
 * its optional notice, the empty text, and the failure text with a retry) sit in one
 * QStackedWidget, and showStatus picks the current one. The list page holds a lazy list whose rows
 * are built on demand: the builder wraps each card made by the factory that showLoaded stores.
 * showLoading clears that factory and empties the list. removeRow drops single rows. Both retry
 * buttons call the subclass's reload, and listChanged follows every load and removal.
 */
#include "lib/favourites/saved_tab.h"

#include "lib/core/constants.h"
#include "packages/localization/localization.h"

#include "lib/core/widgets/lazy_list_view.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace favourites {

namespace {

// Makes the flat "try again" text button used by both the incomplete notice and the failed page.
// The themeRole dynamic property is there for styling to select on.
QPushButton *retryButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(localization::tr(QStringLiteral("scanTryAgain")), parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setProperty("themeRole", QStringLiteral("textButton"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Makes a centred, wrapped plain-text label. It is used for the empty page and for the failed
// page's message.
QLabel *centredText(const QString &key, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(localization::tr(key), parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Members are initialised in their declaration order, which puts m_pages before the pages and
// m_listPage before the widgets on it. Through Qt parent ownership, every page and the list's
// children go with the tab.
SavedTab::SavedTab(QWidget *parent)
    : QWidget(parent)
    , m_pages(new QStackedWidget(this))
    , m_loadingPage(new QWidget(m_pages))
    , m_listPage(new QWidget(m_pages))
    , m_listView(new LazyListView(m_listPage))
    , m_incompleteNotice(new QWidget(m_listPage))
    , m_emptyPage(centredText(QStringLiteral("noFavourites"), QStringLiteral("savedEmpty"), m_pages))
    , m_failedPage(new QWidget(m_pages))
{
    auto *layout = new QVBoxLayout(this);
    // Zero margins let the pages fill the tab edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    m_loadingPage->setObjectName(QStringLiteral("savedLoading"));
    auto *loading = new QVBoxLayout(m_loadingPage);
    loading->addWidget(new CircularProgressIndicator(m_loadingPage), 0, Qt::AlignCenter);

    m_listPage->setObjectName(QStringLiteral("savedList"));
    auto *listLayout = new QVBoxLayout(m_listPage);
    listLayout->setContentsMargins(0, 8, 0, 0);
    listLayout->setSpacing(0);
    m_listView->setObjectName(QStringLiteral("savedListView"));
    // Each card in a row that gives it the page's side padding and the gap above it.
    m_listView->setBuilder([this](int row, QWidget *) -> QWidget * {
        // A row requested while no card factory is set (after showLoading cleared it) gets no
        // widget.
        if (!m_card)
            return nullptr;
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        // With m_spacing 8, row 0 gets a top margin of 0 and row 3 a top margin of 8, so gaps fall
        // only between cards. m_spacing is read when the row is built, so a later setCardSpacing
        // reaches only rows built afterwards.
        layout->setContentsMargins(kPagePadding.left(), row == 0 ? 0 : m_spacing, kPagePadding.right(), 0);
        layout->addWidget(m_card(row));
        return box;
    });

    m_incompleteNotice->setObjectName(QStringLiteral("savedIncomplete"));
    auto *notice = new QHBoxLayout(m_incompleteNotice);
    // The notice is inset 5 px further than the cards on each side and leaves 4 px below it before
    // the list.
    notice->setContentsMargins(kPagePadding.left() + 5, 0, kPagePadding.right() + 5, 4);
    auto *noticeText = new QLabel(localization::tr(QStringLiteral("failedToLoad")), m_incompleteNotice);
    noticeText->setObjectName(QStringLiteral("savedIncompleteText"));
    noticeText->setTextFormat(Qt::PlainText);
    noticeText->setWordWrap(true);
    notice->addWidget(noticeText, 1);
    QPushButton *noticeRetry = retryButton(QStringLiteral("savedIncompleteRetry"), m_incompleteNotice);
    notice->addWidget(noticeRetry);
    // reload is virtual, so a click reaches the concrete tab's implementation.
    connect(noticeRetry, &QPushButton::clicked, this, [this] { reload(); });
    listLayout->addWidget(m_incompleteNotice);
    listLayout->addWidget(m_listView, 1);

    m_failedPage->setObjectName(QStringLiteral("savedFailed"));
    auto *failed = new QVBoxLayout(m_failedPage);
    failed->addStretch(1);
    failed->addWidget(centredText(QStringLiteral("failedToLoad"), QStringLiteral("savedFailedText"), m_failedPage));
    failed->addSpacing(16);
    QPushButton *retry = retryButton(QStringLiteral("savedRetry"), m_failedPage);
    failed->addWidget(retry, 0, Qt::AlignHCenter);
    failed->addStretch(1);
    connect(retry, &QPushButton::clicked, this, [this] { reload(); });

    // Pages are later chosen by widget, not index, so this order does not matter. The casts give
    // the initializer list the single element type QWidget*.
    for (QWidget *page : {m_loadingPage, static_cast<QWidget *>(m_listPage), static_cast<QWidget *>(m_emptyPage), m_failedPage})
        m_pages->addWidget(page);
    // m_status already starts as Loading; this call makes the stack show the matching page.
    showStatus(SavedStatus::Loading);
}

// Only rows the lazy list has built are visited. Each row widget is the box made by the builder,
// and the card is that box's only direct QWidget child.
QList<QWidget *> SavedTab::cards() const
{
    QList<QWidget *> out;
    for (int row : m_listView->builtRows())
        if (QWidget *card = m_listView->widgetAt(row)->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            out.append(card);
    return out;
}

int SavedTab::count() const
{
    // Counts every row, built or not.
    return m_listView->rowCount();
}

void SavedTab::setCardSpacing(int spacing)
{
    // Only stored here. Rows already built keep their margins until they are rebuilt.
    m_spacing = spacing;
}

void SavedTab::showLoading()
{
    // The factory is cleared before the reset, so no row built from here on calls into the
    // previous list's entries.
    m_card = nullptr;
    m_listView->reset(0);
    showStatus(SavedStatus::Loading);
}

void SavedTab::showLoaded(SavedStatus status, int count, std::function<QWidget *(int)> card, bool complete)
{
    // The factory and page are set before reset(count), so rows built by the reset already find
    // m_card. The notice shows only when complete is false.
    m_complete = complete;
    m_card = std::move(card);
    m_incompleteNotice->setVisible(!complete);
    showStatus(status);
    m_listView->reset(count);
    Q_EMIT listChanged();
}

void SavedTab::removeRow(int row, SavedStatus status)
{
    // The card may be the one whose removal is running right now: the list lets it go
    // once control is back in the event loop.
    m_listView->removeRows(row, 1);
    // The new first card takes no gap above it.
    if (row == 0 && m_listView->rowCount() > 0 && m_spacing > 0)
        m_listView->invalidateRow(0);
    // The caller passes the list's status after the removal; for example, Empty after the last
    // card left switches to the empty page.
    showStatus(status);
    Q_EMIT listChanged();
}

// m_status is stored first so status() agrees with the page shown. Each SavedStatus value maps to
// exactly one page.
void SavedTab::showStatus(SavedStatus status)
{
    m_status = status;
    switch (status) {
    case SavedStatus::Loading: m_pages->setCurrentWidget(m_loadingPage); break;
    case SavedStatus::Loaded: m_pages->setCurrentWidget(m_listPage); break;
    case SavedStatus::Empty: m_pages->setCurrentWidget(m_emptyPage); break;
    case SavedStatus::Failed: m_pages->setCurrentWidget(m_failedPage); break;
    }
}

} // namespace favourites
