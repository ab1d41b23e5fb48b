/*
 * Shows a community user's profile dialog in two stages. UserProfileDialog opens with a spinner
 * and starts a detached load coroutine, which reads the user's statistics by email. When the read
 * returns, show swaps the spinner for either a UserProfileContentBox or an error label. It then
 * records the status, centres the dialog in its parent again and emits statusChanged. The content
 * box places the avatar over a shadowed rounded card that holds the name row, with its report
 * menu, and the statistics row. The name is elided again on every resize.
 */
#include "lib/forum/widgets/user_profile_dialog.h"

#include "lib/core/utils/bidi_isolation.h"
#include "engine/task_helpers.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/utils/colors.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/text_style.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/confirmation_dialog.h"
#include "lib/core/widgets/popup_menu_button.h"
#include "lib/core/widgets/progress_indicator.h"
#include "lib/forum/widgets/user_avatar.h"
#include "lib/forum/widgets/user_infos_widget.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The card starts one avatar radius below the box's top. The avatar is placed at y 0, so it
// straddles the card's top edge halfway.
constexpr int kCardTop = UserProfileContentBox::kAvatarRadius;

// The card's own painting, so that its drop shadow follows the rounded shape.
class ProfileCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Window));
        // The drop shadow takes its shape from these painted pixels, so it follows the 20 px
        // rounded corners.
        p.drawRoundedRect(QRectF(rect()), UserProfileContentBox::kCornerRadius, UserProfileContentBox::kCornerRadius);
    }
};

} // namespace

UserProfileContentBox::UserProfileContentBox(QString name, QString email, const UserStats &stats, QWidget *parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_email(std::move(email))
{
    setObjectName(QStringLiteral("userProfileContentBox"));
    auto *outer = new QVBoxLayout(this);
    // Room around the card for its shadow (10 down, blurred by 10).
    outer->setContentsMargins(10, kCardTop, 10, 22);
    // The outer margins leave 10 px at the sides and 22 px at the bottom for the card's offset and
    // blurred shadow.
    outer->setSpacing(0);

    auto *card = m_card = new ProfileCard(this);
    card->setObjectName(QStringLiteral("profileCard"));
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(Qt::black);
    shadow->setOffset(0, 10);
    shadow->setBlurRadius(10);
    card->setGraphicsEffect(shadow);
    outer->addWidget(card);

    auto *column = new QVBoxLayout(card);
    // The top margin of one avatar radius keeps the name row below the half of the avatar that
    // overlaps the card.
    column->setContentsMargins(20, kAvatarRadius, 20, 22);
    column->setSpacing(0);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    nameRow->addStretch(1);
    m_nameLabel = new QLabel(card);
    m_nameLabel->setObjectName(QStringLiteral("profileName"));
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setAlignment(Qt::AlignCenter);
    // An Ignored horizontal policy lets the label shrink below its text's width; elideName
    // supplies text that fits.
    m_nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    styleLabel(m_nameLabel, 18, 600, textColor(this));
    // A stretch of 10 against 1 on each side gives the label most of the row.
    nameRow->addWidget(m_nameLabel, 10);
    // The single entry shows the translated "report" and carries the untranslated value "Report",
    // which the handler below compares against.
    m_menu = new PopupMenuButton([] { return PopupMenuButton::Entries{{localization::tr(QStringLiteral("report")), QStringLiteral("Report")}}; }, 20,
                                 card);
    m_menu->setObjectName(QStringLiteral("profileMenu"));
    nameRow->addWidget(m_menu);
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    column->addSpacing(7);
    m_infos = new UserInfosWidget(stats, card);
    column->addWidget(m_infos);

    // Over the card's top edge, straddling it.
    m_avatar = new UserAvatar(m_name, kAvatarRadius, this);
    // The card was created first, so without raise it would cover the avatar's lower half.
    m_avatar->raise();

    connect(m_menu, &PopupMenuButton::selected, this, [this](const QString &value) {
        if (value == QLatin1String("Report"))
            askToReport();
    });
    // This first elision runs before the card has its width; resizeEvent elides again once the
    // card is sized.
    elideName();
}

QRect UserProfileContentBox::cardRect() const
{
    return m_card->geometry();
}

// The box paints nothing of its own; only the card, its shadow and the avatar show.
void UserProfileContentBox::paintEvent(QPaintEvent *)
{
}

void UserProfileContentBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout does not manage the avatar, so it is centred by hand at the top on each resize.
    m_avatar->move((width() - m_avatar->width()) / 2, 0);
    elideName();
}

void UserProfileContentBox::elideName()
{
    // The name's room is the card width less the 40 px of side margins, the menu's width and 8 px,
    // with a minimum of 40. For example, a 300 px card and a 28 px menu give 224.
    const int room = std::max(40, m_card->width() - 40 - m_menu->sizeHint().width() - 8);
    QFont font = m_nameLabel->font();
    // Measured with the same 18 px weight-600 style that styleLabel gave the label, so the elision
    // matches what is drawn.
    font.setPixelSize(18);
    font.setWeight(QFont::DemiBold);
    const QString shown = QFontMetrics(font).elidedText(m_name, Qt::ElideRight, room);
    // The full name becomes a tooltip only when it was cut short.
    m_nameLabel->setText(isolatedLine(shown, shown != m_name));
    m_nameLabel->setToolTip(shown == m_name ? QString() : m_name);
}

void UserProfileContentBox::askToReport()
{
    // The lambda captures nothing and takes the email by value, so the coroutine keeps its own
    // copy and uses nothing of the box.
    auto ask = [](QString email) -> QCoro::Task<> {
        ConfirmationDialog dialog = ConfirmationDialog::yesNo(QLatin1String(kReportUserDialogName), localization::tr(QStringLiteral("report")),
                                                              localization::tr(QStringLiteral("areYouSure")));
        QCoro::Task<bool> asking = showConfirmationDialog(std::move(dialog));
        const bool yes = co_await std::move(asking);
        // A false answer ends here, and nothing is reported.
        if (!yes)
            co_return;
        // Reported without waiting: the thanks come at once, whatever the outcome.
        engine::startDetached(FirestoreRepository::instance().reportUser(email), QStringLiteral("Reporting a user"));
        Utils::showSuccess(localization::tr(QStringLiteral("reportSent")));
    };
    // Started detached, so askToReport returns at once while the question is shown.
    engine::startDetached(ask(m_email), QStringLiteral("Report confirmation"));
}

UserProfileDialog::UserProfileDialog(QString name, QString email, QWidget *parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_email(std::move(email))
{
    setObjectName(QLatin1String(kUserProfileDialogName));
    // A translucent background lets the parent show around the card and the avatar.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new ProgressIndicator(this);
    spinner->setObjectName(QStringLiteral("profileLoading"));
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    // m_content holds the spinner until show replaces it.
    m_content = spinner;
    // The read starts at construction, and its result arrives later, after showUserProfileDialog
    // has placed the dialog.
    engine::startDetached(load(), QStringLiteral("Loading a user's statistics"));
}

QSize UserProfileDialog::sizeHint() const
{
    // The height is the content's height plus 16, with a minimum of 100. For example, content 300
    // px high gives 316.
    const int h = m_content ? m_content->sizeHint().height() : 100;
    return {kWidth, std::max(100, h + 16)};
}

QString UserProfileDialog::errorText() const
{
    return m_error ? m_error->text() : QString();
}

void UserProfileDialog::paintEvent(QPaintEvent *)
{
    // Transparent, without elevation: only what the content paints shows.
}

QCoro::Task<> UserProfileDialog::load()
{
    // After co_await, this may already have been deleted. The QPointer becomes null in that case,
    // so members are touched only after self is checked.
    QPointer<UserProfileDialog> self = this;
    std::optional<UserStats> stats;
    QString failure;
    try {
        QCoro::Task<std::optional<UserStats>> reading = FirestoreRepository::instance().getUserStats(m_email);
        stats = co_await std::move(reading);
    } catch (const std::exception &e) {
        // Any std::exception's message becomes the error text. A null result without an exception
        // means the user was not found.
        failure = QString::fromUtf8(e.what());
    }
    // The dialog was closed during the read, so there is nothing to show.
    if (!self)
        co_return;
    if (stats) {
        show(new UserProfileContentBox(m_name, m_email, *stats, this), Status::Loaded);
        co_return;
    }
    // This gives "Error: User not found" when there was no exception, and otherwise "Error: "
    // followed by the exception's text.
    auto *error = new QLabel(QStringLiteral("Error: ") + (failure.isEmpty() ? QStringLiteral("User not found") : failure), this);
    error->setObjectName(QStringLiteral("profileError"));
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    error->setAlignment(Qt::AlignCenter);
    error->setProperty("themeRole", QStringLiteral("dialog"));
    error->setAutoFillBackground(true);
    error->setMargin(20);
    m_error = error;
    show(error, failure.isEmpty() ? Status::NotFound : Status::Failed);
}

void UserProfileDialog::show(QWidget *content, Status status)
{
    // The old content leaves the layout and is hidden at once. It is deleted only when control
    // returns to the event loop.
    layout()->removeWidget(m_content);
    m_content->deleteLater();
    m_content->hide();
    m_content = content;
    layout()->addWidget(content);
    content->show();
    // m_box is set only for a content box; after an error it stays null.
    if (auto *box = qobject_cast<UserProfileContentBox *>(content))
        m_box = box;
    m_status = status;
    // The navigator placed the dialog for the spinner: centre it again at its new size.
    if (QWidget *host = parentWidget()) {
        // The width is capped at kWidth and at the host's width less 40, so a 300 px host gives
        // 260. The dialog is then centred in the host.
        const QSize size(std::min(kWidth, host->width() - 40), sizeHint().height());
        setGeometry((host->width() - size.width()) / 2, (host->height() - size.height()) / 2, size.width(), size.height());
    }
    // activate applies the layout to the new geometry at once, rather than waiting for the next
    // event.
    layout()->activate();
    emit statusChanged(status);
}

UserProfileDialog *showUserProfileDialog(const QString &name, const QString &email)
{
    // Without a current navigator nothing is shown, and the caller gets null.
    router::RootNavigator *navigator = Globals::navKey().currentState();
    if (!navigator)
        return nullptr;
    auto *dialog = new UserProfileDialog(name, email);
    navigator->showDialog(dialog, QLatin1String(kUserProfileDialogName));
    // Transparent: only the card and the avatar show.
    dialog->setAutoFillBackground(false);
    return dialog;
}
