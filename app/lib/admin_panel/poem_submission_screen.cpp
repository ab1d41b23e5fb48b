/*
 * Builds the pending-poems review page on the shared review parts. PoemSubmissionsScreen gives the
 * base page the poems collection, its isApproved flag and a builder that turns each document into
 * a PendingPoemCard. Each card shows the title, an author chip when there is an author, up to 8
 * lines of the text, and accept and delete actions that start detached repository writes for the
 * poem's id.
 */
#include "lib/admin_panel/poem_submission_screen.h"

#include "engine/task_helpers.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/utils/painted_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// ---- PendingPoemCard ----

QString PendingPoemCard::shownContent(const QString &stored)
{
    QString shown = stored;
    // Replaces the two-character sequence of a backslash followed by n. For example, stored a,
    // backslash, n, b becomes the two lines "a" and "b". Other backslash sequences and existing
    // line breaks are left unchanged.
    shown.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return shown;
}

PendingPoemCard::PendingPoemCard(std::shared_ptr<Poem> poem, FirestoreRepository *repository, QWidget *parent)
    : review::ReviewCard(AppIcon::Book, QColor::fromRgba(review::kPoemGreen), parent)
    , m_poem(std::move(poem))
{
    setObjectName(QStringLiteral("pendingPoemCard"));
    // An empty title shows kUntitled. With word wrap off, the title stays on one line beside the
    // badge.
    auto *title = new PaintedText(m_poem->title().isEmpty() ? kUntitled : m_poem->title(), PaintedText::style(14, 600), this);
    title->setObjectName(QStringLiteral("pendingPoemTitle"));
    title->setWordWrap(false);
    header()->addWidget(title, 1, Qt::AlignVCenter);
    // The author chip is added only for a non-empty author, so the header row then holds just the
    // badge and the title.
    if (!m_poem->author().isEmpty()) {
        auto *author = new review::TextChip(m_poem->author(), this);
        author->setObjectName(QStringLiteral("pendingPoemAuthor"));
        header()->addWidget(author, 0, Qt::AlignVCenter);
    }
    PaintedText::Style bodyStyle = PaintedText::style(13, 400, 0.8);
    bodyStyle.lineHeight = 1.5;
    // The body shows the unescaped text at line height 1.5 and is limited to 8 lines.
    auto *content = new PaintedText(shownContent(m_poem->content()), bodyStyle, this);
    content->setObjectName(QStringLiteral("pendingPoemContent"));
    content->setMaxLines(8);
    body()->addWidget(content);
    // Neither call waits for its write: the live list shows the outcome.
    const QString id = m_poem->id();
    // The id is copied into each action, so a confirmed action writes for the poem this card was
    // built from even if the list later changes.
    addReviewActions([repository, id] { engine::startDetached(repository->acceptPoemSubmission(id), QStringLiteral("Accepting a poem")); },
                     [repository, id] { engine::startDetached(repository->deletePoemSubmission(id), QStringLiteral("Deleting a poem")); });
}

// ---- PoemSubmissionsScreen ----

PoemSubmissionsScreen::PoemSubmissionsScreen(QWidget *parent, FirestoreRepository *repository)
    : review::ReviewPage(QStringLiteral("poems"), QStringLiteral("isApproved"),
                         [](const cloud_firestore::DocumentSnapshot &document, FirestoreRepository *writes) -> QWidget * {
                             // Read only now, as its card is made.
                             return new PendingPoemCard(Poem::fromMap(document.data(), document.reference()), writes);
                         },
                         AppIcon::Book, kEmptyText, repository, parent)
{
    setObjectName(QStringLiteral("PoemSubmissionsScreen"));
}
