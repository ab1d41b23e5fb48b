/*
 * Shows the signed-in user's avatar, name and statistics row, and lets the user change the name.
 * The statistics load in a detached coroutine, which rebuilds the row only when they differ;
 * rebuild() also refreshes the name and runs on each locale change. Through an event filter, the
 * name label opens a dialog on the root navigator. Its button checks the length, asks for
 * confirmation, closes the dialog, then writes the name to the account and the user document. The
 * coroutines hold the card by QPointer and check it after awaiting, since the card may be deleted
 * meanwhile.
 */
#include "lib/settings/widgets/user_profil_container.h"

#include "engine/task_helpers.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/confirmation_dialog.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/forum/widgets/user_avatar.h"
#include "lib/forum/widgets/user_infos_widget.h"
#include "lib/settings/widgets/elided_label.h"
#include "packages/cloud_firestore/cloud_firestore.h"
#include "packages/firebase_auth/firebase_auth.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QFont nameFont(const QFont &base)
{
    QFont font = base;
    // Nunito first, with the base family as the fallback.
    font.setFamilies({QStringLiteral("Nunito"), base.family()});
    font.setPixelSize(18);
    font.setBold(true);
    return font;
}

} // namespace

UserProfilContainer::UserProfilContainer(QWidget *parent)
    : QWidget(parent)
    , m_stats(UserStats::fromMap({}))
{
    setObjectName(QStringLiteral("userProfilContainer"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const QString name = shownName();
    m_avatar = new UserAvatar(name, 30, this);
    m_avatar->setObjectName(QStringLiteral("profileAvatar"));
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    m_name = new ElidedLabel(name, this);
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setFont(nameFont(m_name->font()));
    m_name->setCursor(Qt::PointingHandCursor);
    m_name->setFocusPolicy(Qt::StrongFocus);
    m_name->setContentsMargins(6, 3, 6, 3); // room for the focus ring
    // The filter turns a left release or an activation key on the label into the name dialog, and
    // consumes that event.
    m_name->installEventFilter(this);
    row->addWidget(m_name, 1, Qt::AlignVCenter);
    m_layout->addLayout(row);

    // m_stats comes from an empty map, and this row shows it until loadStats() finishes.
    m_infos = new UserInfosWidget(m_stats, this);
    m_infos->setObjectName(QStringLiteral("profileInfos"));
    m_layout->addWidget(m_infos);

    // With no user signed in, no load starts and statsLoaded is not emitted.
    if (Globals::signedInUser)
        engine::startDetached(loadStats(this, Globals::signedInUser->email), QStringLiteral("profile statistics"));
    // The statistics row's labels follow the interface language; the counts stay.
    connect(localization::Localization::instance(), &localization::Localization::localeChanged, this, &UserProfilContainer::rebuild);
}

QString UserProfilContainer::shownName()
{
    // A name changed in this session comes before the signed-in user's display name; an empty
    // display name or no user gives kFallbackName.
    if (Globals::updatedUserName)
        return *Globals::updatedUserName;
    if (Globals::signedInUser && !Globals::signedInUser->displayName.isEmpty())
        return Globals::signedInUser->displayName;
    return kFallbackName;
}

QCoro::Task<> UserProfilContainer::loadStats(QPointer<UserProfilContainer> card, QString email)
{
    std::optional<UserStats> stats;
    try {
        // A std::exception from the read is caught, so the coroutine goes on to the card check and
        // emits statsLoaded if the card still exists.
        QCoro::Task<std::optional<UserStats>> reading = FirestoreRepository::instance().getUserStats(std::move(email));
        stats = co_await std::move(reading);
    } catch (const std::exception &error) {
        // The card keeps its zeros; nothing is shown for this.
        qInfo().noquote() << "profile statistics not loaded:" << error.what();
    }
    // The card may have been deleted during the read; the QPointer is then null.
    if (!card)
        co_return;
    // Identical data leaves the row in place; statsLoaded is emitted in every case, a failed read
    // included.
    if (stats && *stats != card->m_stats) {
        card->m_stats = *stats;
        card->rebuild();
    }
    Q_EMIT card->statsLoaded();
}

void UserProfilContainer::rebuild()
{
    const QString name = shownName();
    m_avatar->setName(name);
    m_name->setFullText(name);
    // The row is replaced, not updated: a new widget built from the current stats and translated
    // labels takes the old one's place in the layout.
    auto *infos = new UserInfosWidget(m_stats, this);
    infos->setObjectName(QStringLiteral("profileInfos"));
    delete m_layout->replaceWidget(m_infos, infos); // the old widget's layout item, ours to delete
    // Deletion waits for the event loop, since rebuild() can run from a signal or a coroutine.
    m_infos->deleteLater();
    m_infos = infos;
}

bool UserProfilContainer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        showChangeNameDialog();
        return true;
    }
    if (watched == m_name && event->type() == QEvent::KeyPress && isActivationKey(static_cast<QKeyEvent *>(event))) {
        showChangeNameDialog();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void UserProfilContainer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_shaken keeps later shows from shaking again; the zero-delay timer runs shake() after this
    // show event returns.
    if (!m_shaken) {
        m_shaken = true;
        QTimer::singleShot(0, this, &UserProfilContainer::shake);
    }
}

// Avatar and name shake once, over a second, when the card is first shown (after the
// layout has placed them; the last step returns each to its place).
void UserProfilContainer::shake()
{
    for (QWidget *target : {static_cast<QWidget *>(m_avatar), static_cast<QWidget *>(m_name)}) {
        // Each group belongs to its target and deletes itself when it stops, so no animation
        // outlives the widget it moves.
        auto *group = new QSequentialAnimationGroup(target);
        const QPoint origin = target->pos();
        const int offsets[] = {-4, 4, -3, 3, -1, 0};
        for (int dx : offsets) {
            auto *step = new QPropertyAnimation(target, "pos", group);
            // 1000 / 6 gives 166 ms per step, 996 ms in all.
            step->setDuration(1000 / int(std::size(offsets)));
            step->setEndValue(origin + QPoint(dx, 0));
            group->addAnimation(step);
        }
        group->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void UserProfilContainer::showChangeNameDialog()
{
    router::RootNavigator *navigator = Globals::navKey().currentState();
    // With no navigator, the tap is ignored.
    if (!navigator)
        return;
    // Built with no parent and handed to the navigator by showDialog().
    auto *dialog = new QFrame;
    dialog->setObjectName(QStringLiteral("changeNameDialog"));
    dialog->setProperty("themeRole", QStringLiteral("dialog"));
    dialog->setAutoFillBackground(true);
    dialog->setMinimumWidth(360);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(4);

    auto *label = new QLabel(localization::tr(QStringLiteral("enterUsername")), dialog);
    label->setObjectName(QStringLiteral("changeNameLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QStringLiteral("bodySmall"));
    column->addWidget(label);
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("changeNameField"));
    field->setMaxLength(kMaxNameLength);
    // m_typedName keeps what was typed, so the dialog reopens with it.
    field->setText(m_typedName);
    column->addWidget(field);
    auto *counter = new QLabel(dialog);
    counter->setObjectName(QStringLiteral("changeNameCounter"));
    counter->setTextFormat(Qt::PlainText);
    counter->setProperty("textStyle", QStringLiteral("bodySmall"));
    counter->setAlignment(Qt::AlignRight);
    // The counter reads the typed length, a slash, then kMaxNameLength.
    const auto count = [counter](const QString &text) { counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxNameLength)); };
    count(m_typedName);
    column->addWidget(counter);
    // The dialog can outlive the card, so the lambdas hold the card by QPointer and skip the write
    // once it is gone.
    QPointer<UserProfilContainer> self = this;
    connect(field, &QLineEdit::textChanged, dialog, [self, count](const QString &text) {
        count(text);
        if (self)
            self->m_typedName = text;
    });
    column->addSpacing(30);
    auto *button = new QPushButton(localization::tr(QStringLiteral("changeName")), dialog);
    button->setObjectName(QStringLiteral("changeNameButton"));
    button->setCursor(Qt::PointingHandCursor);
    column->addWidget(button);

    // Lets the later coroutine tell whether the dialog still exists before it looks for its route.
    QPointer<QWidget> dialogGuard = dialog;
    connect(button, &QPushButton::clicked, dialog, [self, dialogGuard, field] {
        const QString name = field->text();
        // A name shorter than kMinNameLength stops here with a message, and the dialog stays open.
        if (name.size() < kMinNameLength) {
            Utils::showInfo(localization::tr(QStringLiteral("usernameMustBeAtLeast3Characters")));
            return;
        }
        engine::startDetached(confirmAndChange(self, dialogGuard, name), QStringLiteral("name change"));
    });
    // Enter in the field presses the button.
    connect(field, &QLineEdit::returnPressed, button, &QPushButton::click);
    navigator->showDialog(dialog, QStringLiteral("changeNameDialog"));
    field->setFocus();
}

QCoro::Task<> UserProfilContainer::confirmAndChange(QPointer<UserProfilContainer> card, QPointer<QWidget> dialog, QString name)
{
    ConfirmationDialog confirmation = ConfirmationDialog::yesNo(QStringLiteral("changeNameConfirmation"), localization::tr(QStringLiteral("changeName")),
                                                                localization::tr(QStringLiteral("youWillNotBeAbleToChangeFor14Days")));
    QCoro::Task<bool> asking = showConfirmationDialog(std::move(confirmation));
    const bool confirmed = co_await std::move(asking);
    // Declining leaves the dialog open and the name as it was.
    if (!confirmed)
        co_return;
    router::RootNavigator *navigator = Globals::navKey().currentState();
    if (navigator && dialog) {
        // Searches from the top of the stack for the route holding this dialog and pops only that
        // route.
        for (int i = navigator->depth() - 1; i >= 0; --i) {
            router::Route *route = navigator->routeAt(i);
            if (route->content() == dialog) {
                navigator->popRoute(route);
                break;
            }
        }
    }
    // The rename runs after the dialog has closed, whether or not the card still exists.
    QCoro::Task<bool> changing = changeName(name);
    const bool changed = co_await std::move(changing);
    // The name is the account's now, whether or not this card is still there to show it:
    // the next card reads it.
    if (changed)
        Globals::updatedUserName = name;
    if (!card)
        co_return;
    // From here the card exists; it shows the new name and reports the outcome, false included.
    if (changed)
        card->rebuild();
    Q_EMIT card->nameChangeFinished(changed);
}

// The account's display name, then the user document; true when both changed.
QCoro::Task<bool> UserProfilContainer::changeName(QString name)
{
    // With no current account user, the error is shown and nothing is written.
    const std::optional<firebase_auth::User> user = firebase_auth::FirebaseAuth::instance()->currentUser();
    if (!user) {
        Utils::showError(localization::tr(QStringLiteral("nameChangeFailed")));
        co_return false;
    }
    try {
        QCoro::Task<> updating = user->updateDisplayName(name);
        // The display name changes first; if that fails, the user document is not touched.
        co_await std::move(updating);
    } catch (const firebase_auth::FirebaseAuthException &error) {
        Utils::showError(localization::tr(QStringLiteral("nameChangeFailed")) + QStringLiteral(": ") + error.message);
        co_return false;
    }
    // With no signed-in user there is no document to write, so the result is false although the
    // display name has changed.
    if (!Globals::signedInUser)
        co_return false;
    QVariantMap fields;
    fields.insert(QStringLiteral("username"), name);
    // Stores the time of the change next to the new name.
    fields.insert(QStringLiteral("lastChangeOfName"), QVariant::fromValue(cloud_firestore::Timestamp::now()));
    try {
        const cloud_firestore::DocumentReference document =
            cloud_firestore::FirebaseFirestore::instance().collection(QStringLiteral("users")).doc(Globals::signedInUser->email);
        // The document is keyed by the signed-in user's e-mail.
        QCoro::Task<> writing = document.update(std::move(fields));
        co_await std::move(writing);
    } catch (const std::exception &error) {
        // The card keeps the previous name (a user without a document, for one).
        qInfo().noquote() << "the user document keeps its name:" << error.what();
        co_return false;
    }
    co_return true;
}
