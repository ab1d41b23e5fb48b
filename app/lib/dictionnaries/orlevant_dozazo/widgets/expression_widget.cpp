/*
 * Shows one set expression as a clickable card and, on a click, its full entry in a draggable
 * sheet. ExpressionWidget shows the word and a single elided translation line, and rebuilds that
 * line and its arrow when the locale changes or when the palette's text colour differs from the
 * one it was built with. ExpressionDetails lays out the word, the tags, up to three numbered
 * translations with their examples, and the save and share chips. Saving runs as a detached
 * coroutine that updates the back end, the favourites in Globals and the shared Expression, and
 * redraws the chip only if the sheet still exists; m_saving turns away further taps until then.
 */
#include "lib/dictionnaries/orlevant_dozazo/widgets/expression_widget.h"

#include "engine/task_helpers.h"
#include "lib/core/models/user_favourites.h"
#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/utils/globals.h"
#include "lib/core/widgets/draggable_sheet.h"
#include "lib/dictionnaries/orlevant_dozazo/expression_favourites.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"
#include "lib/dictionnaries/widgets/flow_layout.h"
#include "lib/dictionnaries/widgets/line_height_label.h"
#include "lib/dictionnaries/widgets/remove_from_favourites_dialog.h"
#include "packages/localization/localization.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using entry_parts::ActionChip;
using entry_parts::Glyph;

namespace {

// The values are, in the order of ActionChip::Look: icon 16, label 13, spacing 6, horizontal
// padding 12, vertical padding 8.
constexpr ActionChip::Look kChipLook{16, 13, 6, 12, 8};

QString noMarkers(QString text, const QString &with)
{
    // Every two-character "/n" marker in the entry text is replaced by the given text, so "a/nb"
    // with "\n\n" becomes "a\n\nb". The card passes a space to keep its line single.
    return text.replace(QStringLiteral("/n"), with);
}

// One line of a card's text cut with an ellipsis where it does not fit, in its own size
// and the palette's text colour at an opacity; text() keeps it whole.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(entry_parts::CardText::Look look, QWidget *parent)
        : QLabel(parent)
        , m_look(look)
    {
        setTextFormat(Qt::PlainText);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QFont f = textFont();
        p.setFont(f);
        p.setPen(withOpacity(entry_parts::textColor(this), m_look.opacity));
        const QRect r = contentsRect();
        // The text is elided to the contents width on every paint, so resizing the card cuts it
        // again while text() stays whole.
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f).elidedText(text(), Qt::ElideRight, r.width()));
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(textFont());
        const QMargins m = contentsMargins();
        // Reports the width of the unelided text. minimumSizeHint then lets the layout squeeze the
        // label down to zero width.
        return {metrics.horizontalAdvance(text()) + m.left() + m.right(), metrics.height() + m.top() + m.bottom()};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

private:
    QFont textFont() const { return entry_parts::lookFont(font(), m_look.size, m_look.weight); }

    entry_parts::CardText::Look m_look;
};

// A synonym or the antonym on a tinted rounded box.
QWidget *_Tag(const QString &text, const QString &label, const QColor &color, QWidget *parent)
{
    auto *box = new QFrame(parent);
    // Any label other than "syn" is treated as an antonym, for both the object name and the small
    // caption.
    box->setObjectName(label == QLatin1String("syn") ? QStringLiteral("synonymTag") : QStringLiteral("antonymTag"));
    // The rule is scoped by the box's own object name, so its background and radius do not fall on
    // the child labels.
    box->setStyleSheet(QStringLiteral("#%1 { background-color: %2; border-radius: 8px; }").arg(box->objectName(), entry_parts::rgba(color, 0.10)));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(6);
    auto *kind = entry_parts::plainLabel(label == QLatin1String("syn") ? QStringLiteral("syn") : QStringLiteral("ant"), box);
    entry_parts::styleLabel(kind, 10, 700, color, 0.6);
    auto *value = entry_parts::plainLabel(text, box);
    value->setObjectName(QStringLiteral("tagText"));
    entry_parts::styleLabel(value, 13, 500, color);
    layout->addWidget(kind);
    layout->addWidget(value);
    return box;
}

// A translation, numbered when a number is given, with its example under it.
QWidget *_TranslationBlock(std::optional<int> number, const QString &text, const std::optional<QString> &example,
                           const QColor &color, QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("translationBlock"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // A numbered block reads "2. text", and one without a number shows the text as it is. Its
    // lines are 1.5 times the size apart.
    auto *line = new LineHeightLabel(number ? QStringLiteral("%1. %2").arg(*number).arg(text) : text, 1.5, block);
    line->setObjectName(QStringLiteral("translationText"));
    entry_parts::styleLabel(line, 14, 600, color, 0.85);
    layout->addWidget(line);
    // An empty example gets no frame, the same as a missing one.
    if (example && !example->isEmpty()) {
        auto *frame = new QFrame(block);
        frame->setObjectName(QStringLiteral("exampleFrame"));
        // Only a left border is drawn, so the example hangs under the translation on a faint rule,
        // indented 10 px by the inner margins.
        frame->setStyleSheet(QStringLiteral("#exampleFrame { border: none; border-left: 2px solid %1; }").arg(entry_parts::rgba(color, 0.12)));
        auto *inner = new QVBoxLayout(frame);
        inner->setContentsMargins(10, 0, 0, 0);
        auto *ex = new LineHeightLabel(*example, 1.4, frame);
        ex->setObjectName(QStringLiteral("exampleText"));
        entry_parts::styleLabel(ex, 13, 400, color, 0.5, true);
        inner->addWidget(ex);
        layout->addWidget(frame);
    }
    return block;
}

// Runs after the sheet may have closed: the expression and the favourites held in memory
// change all the same, the sheet only while it is open.
QCoro::Task<> saveOrRemoveExpression(QPointer<ExpressionDetails> sheet, std::shared_ptr<Expression> expression,
                                     std::function<void()> done)
{
    // The numeric id, as a string, is the key in both the back-end favourites and the local ones.
    const QString id = QString::number(expression->id());
    const QString email = entry_parts::signedInEmail();
    if (expression->isSaved()) {
        // The user is asked before removal. The dialog gets a null parent when the sheet has
        // already closed.
        const bool remove = co_await showRemoveFromFavouritesDialog(sheet.data());
        if (remove) {
            // The back end is updated first and memory second. The expression's own flag changes
            // last, so anything holding the same shared expression sees the new state.
            co_await CloudFunctionsRepository::instance().unSaveUserFavouriteData(email, UserFavourites::Expressions, id);
            Globals::userFavourites().removeFavourite(UserFavourites::Expressions, id);
            expression->changeIsSaved(false);
        }
    } else {
        // A save the back end refused leaves the expression unsaved; its error is on screen.
        const bool kept = co_await saveExpressionFavourite(email, id);
        if (kept) {
            Globals::userFavourites().addFavourite(UserFavourites::Expressions, id);
            expression->changeIsSaved(true);
        }
    }
    // If the sheet closed during the wait, its saving flag is never reset, and no chip is left to
    // tap.
    if (sheet)
        done();
}

} // namespace

ExpressionWidget::ExpressionWidget(std::shared_ptr<Expression> expression, QWidget *parent)
    : QFrame(parent)
    , m_expression(std::move(expression))
{
    setObjectName(QStringLiteral("expressionCard"));
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_word = new entry_parts::CardText(m_expression->word(), {.size = 15, .weight = 600}, this);
    m_word->setObjectName(QStringLiteral("expressionWord"));
    auto *arrow = new QLabel(this);
    arrow->setObjectName(QStringLiteral("expressionArrow"));
    row->addWidget(m_word, 1);
    row->addWidget(arrow, 0, Qt::AlignVCenter);
    layout->addLayout(row);
    // The translation sits on one elided line at half opacity, below the word.
    m_translation = new ElidedLabel({.size = 13, .weight = 400, .opacity = 0.5}, this);
    m_translation->setObjectName(QStringLiteral("expressionTranslation"));
    layout->addWidget(m_translation);
    // The card is rebuilt on a locale change, because the translation it shows depends on the
    // locale.
    connect(localization::Localization::instance(), &localization::Localization::localeChanged, this, [this] { build(); });
    build();
}

void ExpressionWidget::build()
{
    // The saved state is read again from the favourites on each build, so a details sheet opened
    // from this card starts from the current favourites.
    m_expression->setIsSaved(Expression::isInFavourites(QString::number(m_expression->id())));
    const QColor text = entry_parts::textColor(this);
    // This colour is remembered so that changeEvent can tell a real colour change from a palette
    // event that leaves the text colour alone.
    m_builtColor = text;
    // The arrow is found by its object name instead of being kept as a member.
    if (auto *arrow = findChild<QLabel *>(QStringLiteral("expressionArrow")))
        arrow->setPixmap(entry_parts::glyphIcon(Glyph::ForwardArrow, withOpacity(text, 0.4), 14).pixmap(14, 14));
    const Expression::Fields &f = m_expression->fields();
    // Whether the line is shown depends on the translation field. The text itself comes from
    // Globals::getLocaleLanguageTranslation, with its markers turned into spaces.
    const bool hasTranslation = f.translation && !f.translation->isEmpty();
    m_translation->setVisible(hasTranslation);
    if (hasTranslation)
        m_translation->setText(noMarkers(Globals::getLocaleLanguageTranslation(f), QStringLiteral(" ")));
}

void ExpressionWidget::changeEvent(QEvent *event)
{
    // The base handler runs first. The check below needs m_translation, which stays null until the
    // constructor has created it, so an earlier palette change causes no build.
    QFrame::changeEvent(event);
    // A new theme: the colours drawn from the old one are redone.
    if (event->type() == QEvent::PaletteChange && m_translation && entry_parts::textColor(this) != m_builtColor)
        build();
}

void ExpressionWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    entry_parts::paintEntryFrame(p, this, 12);
}

void ExpressionWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // The sheet opens only on a left-button release still inside the card, so a press dragged off
    // the card does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        showDetailsSheet(this, m_expression);
}

void ExpressionWidget::showDetailsSheet(QWidget *context, std::shared_ptr<Expression> expression)
{
    Q_UNUSED(context);
    auto *content = new ExpressionDetails(std::move(expression));
    // The sheet opens at 55 % of the height, can be dragged between 30 % and 85 %, and has its top
    // corners rounded by 20.
    auto *sheet = new DraggableSheet({.initial = 0.55, .minimum = 0.3, .maximum = 0.85, .topRadius = 20}, content);
    sheet->setObjectName(QStringLiteral("expressionDetailsSheet"));
    DraggableSheet::show(sheet, QStringLiteral("expressionDetails"));
}

QString ExpressionWidget::_getShareText(const Expression &expression)
{
    const Expression::Fields &f = expression.fields();
    const QString end = QStringLiteral("\n\n");
    // Each part ends with two line breaks, and markers in the examples and later translations
    // become paragraph breaks. For example, word, translation and example give
    // "word\n\ntranslation\n\nexample\n\n".
    QString text = f.word + end;
    if (f.synonym)
        text += *f.synonym + QStringLiteral(" (synonym)") + end;
    if (f.synonym2)
        text += *f.synonym2 + QStringLiteral(" (synonym)") + end;
    if (f.antonym)
        text += *f.antonym + QStringLiteral(" (antonym)") + end;
    if (f.translation)
        text += Globals::getLocaleLanguageTranslation(f) + end;
    // When there is a second translation, the first example goes between the first and second
    // translations.
    if (f.translation2 && f.example)
        text += noMarkers(*f.example, end) + end;
    if (f.translation2)
        text += noMarkers(Globals::getLocaleLanguageTranslation2(f), end) + end;
    if (f.example2)
        text += noMarkers(*f.example2, end) + end;
    if (f.translation3)
        text += noMarkers(Globals::getLocaleLanguageTranslation3(f), end) + end;
    if (f.example3)
        text += *f.example3 + end;
    // Without a second translation, the first example comes last, after any third example.
    if (f.example && !f.translation2)
        text += noMarkers(*f.example, end) + end;
    return text;
}

ExpressionDetails::ExpressionDetails(std::shared_ptr<Expression> expression, QWidget *parent)
    : QWidget(parent)
    , m_expression(std::move(expression))
{
    setObjectName(QStringLiteral("expressionDetails"));
    const Expression::Fields &f = m_expression->fields();
    const QColor text = entry_parts::textColor(this);
    const QColor primary = entry_parts::primaryColor(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 32);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *word = entry_parts::plainLabel(f.word, this);
    word->setObjectName(QStringLiteral("detailsWord"));
    word->setWordWrap(true);
    word->setTextInteractionFlags(Qt::TextSelectableByMouse);
    entry_parts::styleLabel(word, 22, 700, text);
    header->addWidget(word, 1);
    // The info button and its hint are added only for the fr and en locales.
    const QString locale = Globals::_getLocale();
    if (locale == QLatin1String("fr") || locale == QLatin1String("en")) {
        auto *info = new QToolButton(this);
        info->setObjectName(QStringLiteral("translatedWithGPT"));
        info->setAutoRaise(true);
        info->setIcon(entry_parts::glyphIcon(Glyph::Info, text, 18));
        info->setIconSize(QSize(18, 18));
        info->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        const QString hint = localization::tr(QStringLiteral("translatedWithGPT"));
        info->setToolTip(hint);
        connect(info, &QToolButton::clicked, info, [info, hint] {
            // A click shows the same hint as the hover tooltip, just below the button, for 15 s.
            QToolTip::showText(info->mapToGlobal(QPoint(0, info->height())), hint, info, QRect(), 15000);
        });
        header->addWidget(info, 0, Qt::AlignVCenter);
    }
    layout->addLayout(header);

    // The tag row exists only when at least one tag does. Synonyms use the primary colour and the
    // antonym uses the red accent, and the flow layout wraps them.
    if (f.synonym || f.synonym2 || f.antonym) {
        layout->addSpacing(12);
        auto *tags = new FlowLayout(8, 6);
        tags->setObjectName(QStringLiteral("tagsRow"));
        if (f.synonym)
            tags->addWidget(_Tag(*f.synonym, QStringLiteral("syn"), primary, this));
        if (f.synonym2)
            tags->addWidget(_Tag(*f.synonym2, QStringLiteral("syn"), primary, this));
        if (f.antonym)
            tags->addWidget(_Tag(*f.antonym, QStringLiteral("ant"), entry_parts::kRedAccent, this));
        layout->addLayout(tags);
    }
    layout->addSpacing(20);

    const QString twoBreaks = QStringLiteral("\n\n");
    if (f.translation) {
        std::optional<QString> example;
        // Markers in the example become paragraph breaks, while those in the first translation
        // become single line breaks.
        if (f.example)
            example = noMarkers(*f.example, twoBreaks);
        // This block gets no number, so the first translation carries no "1.".
        layout->addWidget(_TranslationBlock(std::nullopt, noMarkers(Globals::getLocaleLanguageTranslation(f), QStringLiteral("\n")), example, text, this));
    }
    if (f.translation2) {
        std::optional<QString> example;
        if (f.example2)
            example = noMarkers(*f.example2, twoBreaks);
        layout->addSpacing(16);
        // The numeral is removed from the text and the block adds it back, so "2. to run" becomes
        // "to run" and is shown as "2. to run".
        layout->addWidget(_TranslationBlock(2, noMarkers(Globals::getLocaleLanguageTranslation2(f), twoBreaks).remove(QStringLiteral("2.")).trimmed(),
                                            example, text, this));
    }
    if (f.translation3) {
        layout->addSpacing(16);
        // The third translation is stripped the same way, and its example goes to the block
        // unchanged.
        layout->addWidget(_TranslationBlock(3, noMarkers(Globals::getLocaleLanguageTranslation3(f), twoBreaks).remove(QStringLiteral("3.")).trimmed(),
                                            f.example3, text, this));
    }

    layout->addSpacing(24);
    auto *actions = new QHBoxLayout;
    // The stretch pushes both chips to the right.
    actions->addStretch(1);
    // The label is left empty here; refreshSaveChip at the end of the constructor sets the glyph
    // and text from the saved state.
    m_save = new ActionChip(Glyph::BookmarkOutline, QString(), primary, kChipLook, [this] { onSaveTapped(); }, this);
    m_save->setObjectName(QStringLiteral("saveChip"));
    m_share = new ActionChip(Glyph::Share, localization::tr(QStringLiteral("share")), primary, kChipLook, [this] {
        // The website link is appended after the expression's text, and the share runs as a
        // detached task.
        engine::startDetached(entry_parts::shareText(ExpressionWidget::_getShareText(*m_expression) + entry_parts::websiteLink()),
                              QStringLiteral("share an expression"));
    }, this);
    m_share->setObjectName(QStringLiteral("shareChip"));
    actions->addWidget(m_save);
    actions->addSpacing(10);
    actions->addWidget(m_share);
    layout->addLayout(actions);
    layout->addStretch(1);
    // This call has to come after m_save is created.
    refreshSaveChip();
}

void ExpressionDetails::refreshSaveChip()
{
    entry_parts::showSaved(m_save, m_expression->isSaved());
}

void ExpressionDetails::onSaveTapped()
{
    // One call per tap: a tap while the previous save still waits is not another save.
    if (m_saving)
        return;
    m_saving = true;
    // A QPointer is used because the sheet may close while the coroutine waits.
    QPointer<ExpressionDetails> self(this);
    engine::startDetached(saveOrRemoveExpression(self, m_expression,
                                                 [self] {
                                                     if (!self)
                                                         return;
                                                     // The flag is reset only here, after the coroutine
                                                     // has finished, so the guard covers the whole wait
                                                     // for the dialog and the back end.
                                                     self->m_saving = false;
                                                     self->refreshSaveChip();
                                                 }),
                          QStringLiteral("save an expression"));
}
