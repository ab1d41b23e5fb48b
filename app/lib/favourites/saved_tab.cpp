#include "lib/favourites/saved_tab.h"

#include "lib/core/constants.h"
#include "packages/localization/localization.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace favourites {

namespace {

QPushButton *retryButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(localization::tr(QStringLiteral("scanTryAgain")), parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setProperty("themeRole", QStringLiteral("textButton"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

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

SavedTab::SavedTab(QWidget *parent)
    : QWidget(parent)
    , m_pages(new QStackedWidget(this))
    , m_loadingPage(new QWidget(m_pages))
    , m_listPage(new QScrollArea(m_pages))
    , m_listContent(new QWidget)
    , m_listLayout(new QVBoxLayout(m_listContent))
    , m_incompleteNotice(new QWidget(m_listContent))
    , m_emptyPage(centredText(QStringLiteral("noFavourites"), QStringLiteral("savedEmpty"), m_pages))
    , m_failedPage(new QWidget(m_pages))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    m_loadingPage->setObjectName(QStringLiteral("savedLoading"));
    auto *loading = new QVBoxLayout(m_loadingPage);
    loading->addWidget(new CircularProgressIndicator(m_loadingPage), 0, Qt::AlignCenter);

    m_listPage->setObjectName(QStringLiteral("savedList"));
    m_listPage->setWidgetResizable(true);
    m_listPage->setFrameShape(QFrame::NoFrame);
    m_listPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listPage->viewport()->setAutoFillBackground(false);
    m_listContent->setObjectName(QStringLiteral("savedListContent"));
    m_listContent->setAutoFillBackground(false);
    m_listLayout->setContentsMargins(kPagePadding.left(), 8, kPagePadding.right(), 8);
    m_listLayout->setSpacing(0);
    m_listPage->setWidget(m_listContent);

    m_incompleteNotice->setObjectName(QStringLiteral("savedIncomplete"));
    auto *notice = new QHBoxLayout(m_incompleteNotice);
    notice->setContentsMargins(5, 0, 5, 4);
    auto *noticeText = new QLabel(localization::tr(QStringLiteral("failedToLoad")), m_incompleteNotice);
    noticeText->setObjectName(QStringLiteral("savedIncompleteText"));
    noticeText->setTextFormat(Qt::PlainText);
    noticeText->setWordWrap(true);
    notice->addWidget(noticeText, 1);
    QPushButton *noticeRetry = retryButton(QStringLiteral("savedIncompleteRetry"), m_incompleteNotice);
    notice->addWidget(noticeRetry);
    connect(noticeRetry, &QPushButton::clicked, this, [this] { reload(); });
    m_listLayout->addWidget(m_incompleteNotice);
    m_listLayout->addStretch(1);

    m_failedPage->setObjectName(QStringLiteral("savedFailed"));
    auto *failed = new QVBoxLayout(m_failedPage);
    failed->addStretch(1);
    failed->addWidget(centredText(QStringLiteral("failedToLoad"), QStringLiteral("savedFailedText"), m_failedPage));
    failed->addSpacing(16);
    QPushButton *retry = retryButton(QStringLiteral("savedRetry"), m_failedPage);
    failed->addWidget(retry, 0, Qt::AlignHCenter);
    failed->addStretch(1);
    connect(retry, &QPushButton::clicked, this, [this] { reload(); });

    for (QWidget *page : {m_loadingPage, static_cast<QWidget *>(m_listPage), static_cast<QWidget *>(m_emptyPage), m_failedPage})
        m_pages->addWidget(page);
    showStatus(SavedStatus::Loading);
}

QList<QWidget *> SavedTab::cards() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        QWidget *widget = m_listLayout->itemAt(i)->widget();
        if (widget && widget != m_incompleteNotice)
            out.append(widget);
    }
    return out;
}

void SavedTab::setCardSpacing(int spacing)
{
    m_listLayout->setSpacing(spacing);
}

void SavedTab::showLoading()
{
    for (QWidget *card : cards()) {
        m_listLayout->removeWidget(card);
        card->deleteLater();
    }
    showStatus(SavedStatus::Loading);
}

void SavedTab::showLoaded(SavedStatus status, const QList<QWidget *> &cards, bool complete)
{
    m_complete = complete;
    // Cards go between the notice and the closing stretch.
    int at = 1;
    for (QWidget *card : cards)
        m_listLayout->insertWidget(at++, card);
    m_incompleteNotice->setVisible(!complete);
    showStatus(status);
    Q_EMIT listChanged();
}

void SavedTab::removeCard(QWidget *card, SavedStatus status)
{
    if (card) {
        m_listLayout->removeWidget(card);
        card->hide();
        // The card may be the one whose removal is running right now.
        card->deleteLater();
    }
    showStatus(status);
    Q_EMIT listChanged();
}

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
