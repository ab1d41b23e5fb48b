/*
 * Builds the cleaning-proposals review page on the shared review parts. CleanScreen gives the base
 * page the cleanings collection, its isReviewed flag and a builder that turns each document into a
 * PendingCleanCard when the list needs it. Each card shows the sender's email, the Russian and
 * Chechen texts as tagged rows, and accept and delete actions that start detached repository
 * writes for the proposal's reference. _LangLabel pairs a private TagLabel with wrapping text.
 */
#include "lib/admin_panel/clean_screen.h"

#include "engine/task_helpers.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/utils/painted_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The tag, bold 10 in the accent, on its small label of the accent at 15%.
class TagLabel : public QWidget {
public:
    TagLabel(const QString &tag, const QColor &accent, QWidget *parent)
        : QWidget(parent)
        , m_tag(tag)
        , m_accent(accent)
    {
        const QFontMetrics metrics(tagFont());
        // The label is sized to the bold 10-pixel tag plus 6 pixels on each side and 2 above and
        // below. The size is computed once from the font at construction, and a later font change
        // does not resize it.
        setFixedSize(metrics.horizontalAdvance(tag) + 12, metrics.height() + 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor back = m_accent;
        back.setAlphaF(0.15f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 5, 5);
        p.fillPath(shape, back);
        p.setFont(tagFont());
        p.setPen(m_accent);
        p.drawText(rect(), Qt::AlignCenter, m_tag);
    }

private:
    QFont tagFont() const
    {
        QFont f = font();
        f.setPixelSize(10);
        f.setBold(true);
        return f;
    }
    QString m_tag;
    QColor m_accent;
};

} // namespace

// ---- _LangLabel ----

_LangLabel::_LangLabel(const QString &tag, const QString &text, const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_tag(tag)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Top alignment keeps the tag level with the first line when the text beside it wraps to
    // several lines.
    row->addWidget(new TagLabel(tag, accent, this), 0, Qt::AlignTop);
    PaintedText::Style style = PaintedText::style(13, 400, 0.8);
    style.lineHeight = 1.4;
    auto *words = new PaintedText(text, style, this);
    words->setObjectName(QStringLiteral("langLabelText"));
    row->addWidget(words, 1);
}

QString _LangLabel::text() const
{
    // Finds the text by the object name set in the constructor, and returns an empty string if no
    // such child exists.
    auto *words = findChild<PaintedText *>(QStringLiteral("langLabelText"));
    return words ? words->text() : QString();
}

// ---- PendingCleanCard ----

PendingCleanCard::PendingCleanCard(Sentence sentence, FirestoreRepository *repository, QWidget *parent)
    : review::ReviewCard(AppIcon::Person, QColor::fromRgba(review::kCleaningBlue), parent)
    , m_sentence(std::move(sentence))
{
    setObjectName(QStringLiteral("pendingCleanCard"));
    // A proposal with no author email shows kUnknown. With word wrap off, the sender stays on one
    // line in the header.
    auto *sender = new PaintedText(m_sentence.authorEmail.value_or(kUnknown), PaintedText::style(13, 600), this);
    sender->setObjectName(QStringLiteral("pendingCleanSender"));
    sender->setWordWrap(false);
    header()->addWidget(sender, 1, Qt::AlignVCenter);
    // Each language tag is drawn in its own accent: RU in the cleaning blue and CE in the poem
    // green.
    body()->addWidget(new _LangLabel(QStringLiteral("RU"), m_sentence.russian, QColor::fromRgba(review::kCleaningBlue), this));
    body()->addWidget(new _LangLabel(QStringLiteral("CE"), m_sentence.chechen, QColor::fromRgba(review::kPoemGreen), this));
    // The reference is copied by value into both actions, which capture only it and the repository
    // pointer, not the card. Neither action waits for its write to finish.
    const QString ref = m_sentence.ref;
    addReviewActions([repository, ref] { engine::startDetached(repository->setCleanReviewed(ref), QStringLiteral("Accepting a proposal")); },
                     [repository, ref] { engine::startDetached(repository->deleteClean(ref), QStringLiteral("Deleting a proposal")); });
}

// ---- CleanScreen ----

CleanScreen::CleanScreen(QWidget *parent, FirestoreRepository *repository)
    : review::ReviewPage(QStringLiteral("cleanings"), QStringLiteral("isReviewed"),
                         [](const cloud_firestore::DocumentSnapshot &document, FirestoreRepository *writes) -> QWidget * {
                             // Read only now, as its card is made.
                             return new PendingCleanCard(Sentence::fromMap(document.data(), document.reference()), writes);
                         },
                         AppIcon::Cleaning, kEmptyText, repository, parent)
{
    setObjectName(QStringLiteral("CleanScreen"));
}
