/*
 * The form for a new post and the sheet that holds it: a title, a text field growing from one to
 * ten lines and a wide send button. showSubmitPostForm wraps the form in a FormSheet and hands it
 * to the root navigator. fitField keeps the field and the sheet in step with the text, the sheet
 * capped at 0.7 of its parent's height. send writes the text through the repository, then either
 * closes the sheet after kCloseAfterMs or shows an error and allows sending again after
 * kResetAfterMs.
 */
#include "lib/forum/form/submit_post_form.h"

#include "engine/task_helpers.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/utils/globals.h"
#include "lib/core/widgets/text_block.h"
#include "lib/forum/widgets/loading_button.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kVisibleLines = 10;

// The sheet is as wide as the navigator gives; the form takes at most 500 of it,
// centred, and the rest shows what is beneath.
class FormSheet : public QWidget {
public:
    // Stretches of 1, 100 and 1 give the form nearly all the width until its 500 maximum; past
    // that the stretches share the rest equally, centring it.
    explicit FormSheet(SubmitPostForm *form)
        : m_form(form)
    {
        setObjectName(QLatin1String(kSubmitPostSheetName));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        form->setParent(this);
        row->addWidget(form, 100);
        row->addStretch(1);
    }
    QSize sizeHint() const override { return m_form->sizeHint(); }

private:
    SubmitPostForm *m_form;
};

} // namespace

SubmitPostForm::SubmitPostForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("submitPostForm"));
    setMaximumWidth(kMaxWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 20, 16, 20);
    column->setSpacing(0);
    m_title = new TextBlock(localization::tr(QStringLiteral("addYourPost")), 25, 400, this);
    m_title->setObjectName(QStringLiteral("submitPostTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addSpacing(25);
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("submitPostField"));
    // The asterisk marks the text as required.
    m_field->setPlaceholderText(localization::tr(QStringLiteral("enterText")) + QStringLiteral("*"));
    m_field->setTabChangesFocus(true);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font = m_field->font();
    font.setPixelSize(14);
    m_field->setFont(font);
    column->addWidget(m_field);
    column->addSpacing(20);
    m_send = new LoadingButton(LoadingButton::Look::Wide, this);
    m_send->setObjectName(QStringLiteral("submitPostSend"));
    column->addWidget(m_send, 0, Qt::AlignHCenter);
    // Called before the connect, so the field starts one line high.
    fitField();
    connect(m_field, &QPlainTextEdit::textChanged, this, &SubmitPostForm::fitField);
    connect(m_send, &QAbstractButton::clicked, this, [this] { engine::startDetached(send(), QStringLiteral("Sending a post")); });
}

void SubmitPostForm::fitField()
{
    // One line at first, growing with the text up to ten; beyond, the field scrolls.
    const QFontMetrics metrics(m_field->font());
    const int lines = std::clamp(m_field->document()->lineCount(), 1, kVisibleLines);
    m_field->setVerticalScrollBarPolicy(m_field->document()->lineCount() > kVisibleLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int frame = int(m_field->document()->documentMargin() * 2) + m_field->frameWidth() * 2;
    // With line spacing 17, margin 4 and frame 1, three lines are 51 + 8 + 2 + 6 = 67 px.
    m_field->setFixedHeight(lines * metrics.lineSpacing() + frame + 6);
    // The layout rereads the form's hint, which the sheet's height below depends on.
    updateGeometry();
    // The sheet follows the form's height.
    if (QWidget *sheet = parentWidget(); sheet && sheet->parentWidget()) {
        const int room = int(sheet->parentWidget()->height() * kMaxHeight);
        const int h = std::min(room, sizeHint().height());
        if (sheet->height() != h)
            sheet->setGeometry(sheet->x(), sheet->parentWidget()->height() - h, sheet->width(), h);
    }
}

// The layout's height, capped at 0.7 of the navigator's; the width is always 500.
QSize SubmitPostForm::sizeHint() const
{
    int h = layout()->sizeHint().height();
    if (router::RootNavigator *navigator = Globals::navKey().currentState())
        h = std::min(h, int(navigator->height() * kMaxHeight));
    return {kMaxWidth, h};
}

void SubmitPostForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The path reaches 16 px below the form, so only the top corners are rounded.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 16), 16, 16);
    p.fillPath(path, palette().color(QPalette::Window));
}

QCoro::Task<> SubmitPostForm::send()
{
    // Any text but the empty one goes as typed, blanks included.
    const QString text = m_field->toPlainText();
    if (text.isEmpty() || m_sending)
        co_return;
    // Guards against the form being deleted during the wait.
    QPointer<SubmitPostForm> self = this;
    m_sending = true;
    m_send->setState(LoadingButton::State::Loading);
    QCoro::Task<bool> writing = FirestoreRepository::instance().addQuestion(text);
    const bool written = co_await std::move(writing);
    if (!self)
        co_return;
    if (written) {
        // The sending flag stays set: nothing more goes from this sheet.
        m_send->setState(LoadingButton::State::Success);
        // The route is looked up when the timer fires; if the navigator or the route is gone, the
        // sheet stays.
        QTimer::singleShot(kCloseAfterMs, this, [this] {
            router::RootNavigator *navigator = Globals::navKey().currentState();
            if (router::Route *route = navigator ? navigator->routeOf(this) : nullptr)
                navigator->popRoute(route);
        });
        co_return;
    }
    // The text is kept; sending is allowed again after kResetAfterMs (2000 ms).
    m_send->setState(LoadingButton::State::Error);
    QTimer::singleShot(kResetAfterMs, this, [this] {
        m_send->setState(LoadingButton::State::Idle);
        m_sending = false;
    });
}

SubmitPostForm *showSubmitPostForm()
{
    router::RootNavigator *navigator = Globals::navKey().currentState();
    if (!navigator)
        return nullptr;
    auto *form = new SubmitPostForm;
    auto *sheet = new FormSheet(form);
    navigator->showBottomSheet(sheet, QLatin1String(kSubmitPostSheetName));
    sheet->setAutoFillBackground(false);
    // The field takes the focus last, so typing goes straight into it.
    form->setFocus();
    form->field()->setFocus();
    return form;
}
