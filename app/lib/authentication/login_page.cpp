/*
 * Builds the sign-in screen: a tinted logo and title, two sign-in buttons painted with their own
 * brand marks, and a terms row whose box must be ticked before any sign-in starts. A click goes
 * through signIn, which finds the nearest AuthProvider, puts the page into its busy state and
 * starts runSignIn detached. runSignIn awaits the Auth and reports back through finishSignIn only
 * while the page still exists. setSigningIn swaps the buttons, terms and their spacers for the
 * progress dots and back. Colours are reapplied on palette and style changes; button widths and
 * the room kept for a snack bar follow resizes and font changes.
 */
#include "lib/authentication/login_page.h"

#include "engine/engine.h"
#include "engine/task_helpers.h"
#include "lib/authentication/auth_provider.h"
#include "lib/authentication/user_repository.h"
#include "lib/core/app_settings.h"
#include "lib/core/controller/url_controller.h"
#include "lib/core/utils/responsive.h"
#include "lib/core/utils/scaffold_messenger.h"
#include "lib/core/utils/utils.h"
#include "packages/google_sign_in/google_sign_in.h"
#include "packages/loading_indicators/loading_indicators.h"
#include "packages/localization/localization.h"
#include "packages/sign_in_with_apple/sign_in_with_apple.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Logical pixel sizes: the logo's fixed height, the side of the square brand marks inside the
// buttons, and the size handed to the progress dots.
constexpr int kLogoHeight = 100;
constexpr int kBrandIconSize = 18;
constexpr int kProgressSize = 30;
const QColor kCheckGreen(0x4C, 0xAF, 0x50);

// The logo, its height fixed and tinted with the primary colour.
class LoginLogo : public QWidget {
public:
    explicit LoginLogo(QWidget *parent)
        : QWidget(parent)
        , m_renderer(new QSvgRenderer(engine::Engine::instance()->assetPath(QStringLiteral("images/logo.svg")), this))
    {
        setObjectName(QStringLiteral("loginLogo"));
        // The width keeps the SVG's aspect ratio at the fixed height: a 300 by 150 default size
        // gives 100 * 300 / 150 = 200 wide. A file that fails to load falls back to 1 by 1, giving
        // a 100 square, and a zero height also gives 100 instead of a division by zero.
        const QSize source = m_renderer->isValid() ? m_renderer->defaultSize() : QSize(1, 1);
        setFixedSize(source.height() > 0 ? kLogoHeight * source.width() / source.height() : kLogoHeight, kLogoHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Nothing is drawn for an SVG that failed to load.
        if (!m_renderer->isValid())
            return;
        const qreal dpr = devicePixelRatioF();
        // The SVG is first rendered into a transparent image sized in device pixels, so the tint
        // stays sharp on dense screens; the painter still works in logical units because the image
        // carries the ratio.
        QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter tint(&image);
        m_renderer->render(&tint, QRectF(QPointF(0, 0), QSizeF(size())));
        // SourceIn keeps the fill only where the SVG left coverage, so the logo's shape survives
        // with every pixel in the Highlight colour and its own colours dropped.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), palette().color(QPalette::Highlight));
        tint.end();
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }

private:
    QSvgRenderer *m_renderer;
};

// The brand marks, drawn in white.
QIcon brandIcon(LoginPage::Provider provider)
{
    // A fixed ratio of 2 whatever the screen: the pixmap is 36 by 36 and paints as 18 by 18
    // logical pixels.
    const qreal dpr = 2;
    QPixmap pixmap(QSize(kBrandIconSize, kBrandIconSize) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const qreal s = kBrandIconSize;
    if (provider == LoginPage::Provider::Google) {
        // A "G": a ring open at the upper right, with its bar.
        const QRectF outer(1, 1, s - 2, s - 2);
        // The hole is inset 4.2 against the outer edge's 1, so the ring is 3.2 thick, the same as
        // the bar's height below.
        const QRectF inner(4.2, 4.2, s - 8.4, s - 8.4);
        QPainterPath hole;
        hole.addEllipse(inner);
        QPainterPath g;
        g.addEllipse(outer);
        g = g.subtracted(hole);
        QPainterPath cut; // the opening at the upper right
        // A triangle from the centre past the top-right corner down to just above the bar's top
        // edge, so the gap ends where the bar begins.
        cut.moveTo(s / 2, s / 2);
        cut.lineTo(s + 1, -1);
        cut.lineTo(s + 1, s / 2 - 1.6);
        cut.closeSubpath();
        g = g.subtracted(cut);
        // The bar runs from the centre to 1 short of the right edge (8 long at s = 18) and is
        // centred on the middle line, 3.2 high.
        g.addRect(QRectF(s / 2, s / 2 - 1.6, s / 2 - 1, 3.2));
        p.drawPath(g);
    } else {
        // An apple with its bite and its leaf.
        QPainterPath apple;
        apple.moveTo(s * 0.50, s * 0.30);
        apple.cubicTo(s * 0.30, s * 0.16, s * 0.06, s * 0.26, s * 0.08, s * 0.56);
        apple.cubicTo(s * 0.10, s * 0.80, s * 0.26, s * 0.98, s * 0.38, s * 0.96);
        apple.cubicTo(s * 0.46, s * 0.95, s * 0.54, s * 0.95, s * 0.62, s * 0.96);
        apple.cubicTo(s * 0.74, s * 0.98, s * 0.88, s * 0.80, s * 0.93, s * 0.66);
        apple.cubicTo(s * 0.80, s * 0.60, s * 0.76, s * 0.40, s * 0.88, s * 0.32);
        apple.cubicTo(s * 0.76, s * 0.18, s * 0.60, s * 0.20, s * 0.50, s * 0.30);
        apple.closeSubpath();
        QPainterPath leaf;
        leaf.moveTo(s * 0.50, s * 0.24);
        leaf.cubicTo(s * 0.48, s * 0.12, s * 0.58, s * 0.02, s * 0.68, s * 0.02);
        leaf.cubicTo(s * 0.70, s * 0.14, s * 0.60, s * 0.24, s * 0.50, s * 0.24);
        leaf.closeSubpath();
        // The leaf starts at 0.24 of the height, above the body's top point at 0.30, and the union
        // fills both as one white shape.
        p.drawPath(apple.united(leaf));
    }
    p.end();
    return QIcon(pixmap);
}

// A raised button: the icon and, 14 to its right, the label, centred together.
class SignInButton : public QPushButton {
public:
    // The brand mark is built once per button, not on every paint.
    SignInButton(LoginPage::Provider provider, const QString &label, QWidget *parent)
        : QPushButton(label, parent)
        , m_icon(brandIcon(provider))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The style draws only the bevel, with text and icon cleared, so the label and the mark
        // can be placed by hand as one centred group.
        option.text.clear();
        option.icon = QIcon();
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
        const QFontMetrics metrics(font());
        const int gap = 14;
        const int contentWidth = kBrandIconSize + gap + metrics.horizontalAdvance(text());
        // For a 300-wide button and a 150-wide label the group is 18 + 14 + 150 = 182 wide and
        // starts at x = (300 - 182) / 2 = 59; a group wider than the button gets a negative x and
        // is cut off at the left.
        const int x = (width() - contentWidth) / 2;
        m_icon.paint(&painter, QRect(x, (height() - kBrandIconSize) / 2, kBrandIconSize, kBrandIconSize));
        painter.setPen(option.palette.color(QPalette::ButtonText));
        // The text rectangle reaches past the right edge; left alignment keeps the text at the
        // group's start, in the button palette's ButtonText colour.
        painter.drawText(QRect(x + kBrandIconSize + gap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QIcon m_icon;
};

// Plain text, so markup characters in the terms strings show as typed; the 12-pixel size matches
// the links.
QLabel *termsText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    return label;
}

} // namespace

TermsCheckBox::TermsCheckBox(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

QSize TermsCheckBox::sizeHint() const
{
    // A 24 by 24 box, leaving room around the 14.5-square frame that is drawn.
    return {24, 24};
}

void TermsCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred in the 24 by 24 size hint: 4.75 + 14.5 / 2 = 12. The painting uses these fixed
    // numbers, not the widget's actual size.
    const QRectF box(4.75, 4.75, 14.5, 14.5);
    p.setPen(QPen(Qt::gray, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 2, 2);
    if (isChecked()) {
        QPen check(kCheckGreen, 2);
        check.setCapStyle(Qt::RoundCap);
        check.setJoinStyle(Qt::RoundJoin);
        p.setPen(check);
        QPainterPath mark;
        // The tick runs from the box's left middle down to near the bottom, then up to near the
        // top right, with round caps and joins.
        mark.moveTo(box.left() + 3, box.center().y());
        mark.lineTo(box.left() + 6.2, box.bottom() - 3.5);
        mark.lineTo(box.right() - 2.8, box.top() + 3.5);
        p.drawPath(mark);
    }
}

TermsLink::TermsLink(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setPixelSize(12);
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
}

void TermsLink::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Only a left-button release still inside the label counts, so pressing and then dragging off
    // the link before letting go opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

LoginPage::LoginPage(std::function<void()> onSignedIn, QWidget *parent)
    : QWidget(parent)
    , onSignedIn(std::move(onSignedIn))
{
    setObjectName(QStringLiteral("loginPage"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("loginContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top: 80 of space above an invisible icon of 100.
    auto *top = new QWidget(content);
    // 180 is the 80 of space plus the 100 of the hidden icon's place; the block ignores the mouse
    // so it never takes clicks.
    top->setFixedHeight(180);
    top->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The logo block.
    auto *logoBlock = new QWidget(content);
    auto *logoColumn = new QVBoxLayout(logoBlock);
    logoColumn->setContentsMargins(0, 0, 0, 0);
    logoColumn->setSpacing(20);
    m_logo = new LoginLogo(logoBlock);
    logoColumn->addWidget(m_logo, 0, Qt::AlignHCenter);
    m_title = new QLabel(kTitle, logoBlock);
    m_title->setObjectName(QStringLiteral("loginTitle"));
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont(kTitleFamily);
    titleFont.setPixelSize(30);
    m_title->setFont(titleFont);
    logoColumn->addWidget(m_title, 0, Qt::AlignHCenter);

    // The controls.
    auto *controls = new QWidget(content);
    auto *controlColumn = new QVBoxLayout(controls);
    controlColumn->setContentsMargins(0, 0, 0, 0);
    controlColumn->setSpacing(0);
    m_google = new SignInButton(Provider::Google, kGoogleLabel, controls);
    m_google->setObjectName(QStringLiteral("googleSignInButton"));
    m_apple = new SignInButton(Provider::Apple, kAppleLabel, controls);
    m_apple->setObjectName(QStringLiteral("appleSignInButton"));
    m_progressGap = new QWidget(controls);
    m_progressGap->setObjectName(QStringLiteral("signInGap"));
    // The 25-high gap shows only while signing in, in place of the buttons' idle spacers.
    m_progressGap->setFixedHeight(25);

    m_terms = new QWidget(controls);
    m_terms->setObjectName(QStringLiteral("termsRow"));
    auto *termsRow = new QHBoxLayout(m_terms);
    termsRow->setContentsMargins(0, 0, 0, 0);
    termsRow->setSpacing(4);
    m_checkBox = new TermsCheckBox(m_terms);
    m_checkBox->setObjectName(QStringLiteral("termsCheckBox"));
    // AlignTop keeps the box beside the first line when the terms wrap to two.
    termsRow->addWidget(m_checkBox, 0, Qt::AlignTop);
    auto *termsLines = new QVBoxLayout;
    termsLines->setSpacing(0);
    QLabel *agree = termsText(kAgreeText, m_terms);
    agree->setObjectName(QStringLiteral("termsAgreeText"));
    termsLines->addWidget(agree);
    auto *links = new QHBoxLayout;
    links->setSpacing(0);
    auto *termsLink = new TermsLink(kTermsText, m_terms);
    termsLink->setObjectName(QStringLiteral("termsOfServiceLink"));
    QLabel *andText = termsText(kAndText, m_terms);
    auto *privacyLink = new TermsLink(kPrivacyText, m_terms);
    privacyLink->setObjectName(QStringLiteral("privacyPolicyLink"));
    links->addWidget(termsLink);
    links->addWidget(andText);
    links->addWidget(privacyLink);
    // The stretch keeps the two links and the joining word packed at the left.
    links->addStretch(1);
    termsLines->addLayout(links);
    termsRow->addLayout(termsLines, 1);
    // applyColours walks this list to colour the four pieces of terms text; the order does not
    // matter there, since each label's underline decides its style.
    m_termsTexts << agree << termsLink << andText << privacyLink;

    m_progress = new FourRotatingDots(kProgressSize, controls);
    m_progress->setObjectName(QStringLiteral("signInProgress"));

    // Idle: 20 above each button. Signing in: 10 and the 25-high gap in their place.
    auto space = [controls](int height) {
        auto *w = new QWidget(controls);
        w->setFixedHeight(height);
        return w;
    };
    m_idleSpaces << space(20) << space(20);
    m_busySpace = space(10);
    // Idle order: 20, Google, 20, Apple, then 12 and the terms. Busy order: 10, the 25 gap, 12 and
    // the dots, with the buttons, the idle spacers and the terms hidden.
    controlColumn->addWidget(m_idleSpaces[0]);
    controlColumn->addWidget(m_busySpace);
    controlColumn->addWidget(m_google, 0, Qt::AlignHCenter);
    controlColumn->addWidget(m_idleSpaces[1]);
    controlColumn->addWidget(m_apple, 0, Qt::AlignHCenter);
    controlColumn->addWidget(m_progressGap);
    controlColumn->addSpacing(12);
    controlColumn->addWidget(m_terms, 0, Qt::AlignHCenter);
    controlColumn->addWidget(m_progress, 0, Qt::AlignHCenter);
    // Below the terms, room for a snack bar, which then never covers them.
    m_snackBarRoom = space(0);
    // It starts at height 0; updateSizes gives it its real height on the first resize.
    controlColumn->addWidget(m_snackBarRoom);

    // Three equal stretches share any spare height above the top block, the logo block and the
    // controls, with none after, so on a tall window the controls rest at the bottom.
    column->addStretch(1);
    column->addWidget(top);
    column->addStretch(1);
    column->addWidget(logoBlock);
    column->addStretch(1);
    column->addWidget(controls);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal bar and a resizable widget, the content takes the viewport's width and
    // scrolls only vertically once it is taller than the window.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The viewport paints no background of its own, so the page's Window colour shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *centre = new ResponsiveCenter(content, kMaxWidth);
    centre->setAutoFillBackground(false);
    scroll->setWidget(centre);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // The flag follows the box; signIn reads the flag, never the box.
    connect(m_checkBox, &QAbstractButton::toggled, this, [this](bool checked) { _isTermsAccepted = checked; });
    connect(m_google, &QPushButton::clicked, this, [this] { signIn(Provider::Google); });
    connect(m_apple, &QPushButton::clicked, this, [this] { signIn(Provider::Apple); });
    // Each link click starts its own detached openLink, which reports a failed launch itself.
    connect(termsLink, &TermsLink::clicked, this, [] { engine::startDetached(openLink(makerPage(kTermsPath)), "terms of service"); });
    connect(privacyLink, &TermsLink::clicked, this,
            [] { engine::startDetached(openLink(makerPage(kPrivacyPath)), "privacy policy"); });

    // The page opens idle: buttons, terms and idle spacers shown, busy rows hidden, and colours
    // set once before any palette event arrives.
    setSigningIn(false);
    applyColours();
}

QString LoginPage::makerPage(const QString &path)
{
    QString site = AppSettings::get().websiteUrl;
    // Trailing slashes are dropped so the path's own leading slash is the only one: a setting
    // ending in two slashes loses both. An empty setting leaves just the path.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + path;
}

void LoginPage::signIn(Provider provider)
{
    // A second request while a sign-in runs does nothing; the buttons are hidden then, but signIn
    // is public and can be called directly.
    if (_isSigningIn)
        return;
    // Without the ticked box the user is told why and nothing starts, before any provider lookup.
    if (!_isTermsAccepted) {
        Utils::showInfo(kAcceptTermsMessage);
        return;
    }
    AuthProvider *authProvider = AuthProvider::of(this);
    // No provider above the page, or one holding no Auth, leaves the page idle with only a
    // warning.
    if (!authProvider || !authProvider->auth()) {
        qWarning() << "login page: no sign-in service above the page";
        return;
    }
    // The busy state is set before the task starts, so the guard above already holds during its
    // first await.
    setSigningIn(true);
    // The Auth goes in as its own shared pointer and the page as a QPointer, so the task keeps the
    // service alive and can see whether the page was deleted meanwhile.
    engine::startDetached(runSignIn(QPointer<LoginPage>(this), authProvider->auth(), provider), "sign-in");
}

QCoro::Task<> LoginPage::runSignIn(QPointer<LoginPage> page, std::shared_ptr<Auth> auth, Provider provider)
{
    // The shared pointer keeps the Auth alive even when a theme change replaces it.
    bool cancelled = false;
    bool succeeded = false;
    // Each provider's exception is caught first to read its code; only the exact code "canceled"
    // counts as the user backing out, and any other failure, including a plain std::exception,
    // ends with succeeded still false.
    try {
        if (provider == Provider::Google)
            co_await auth->googleSignIn();
        else
            co_await auth->signInWithApple();
        succeeded = true;
    } catch (const google_sign_in::GoogleSignInException &e) {
        cancelled = e.code == QLatin1String("canceled");
        qInfo() << "Google sign-in failed:" << e.what();
    } catch (const sign_in_with_apple::SignInWithAppleAuthorizationException &e) {
        cancelled = e.code == QLatin1String("canceled");
        qInfo() << "Apple sign-in failed:" << e.what();
    } catch (const std::exception &e) {
        qInfo() << "sign-in failed:" << e.what();
    }
    // Skipped when the page was deleted during the await.
    if (page)
        page->finishSignIn(succeeded, cancelled);
}

void LoginPage::finishSignIn(bool succeeded, bool cancelled)
{
    // On success the busy state is kept, so the buttons stay hidden while onSignedIn runs; with no
    // callback the page simply stays busy.
    if (succeeded) {
        if (onSignedIn)
            onSignedIn();
        return;
    }
    // Any failure returns the page to idle, so the user can try again.
    setSigningIn(false);
    // Closing the chooser is the user's own choice; a refused sign-in is told.
    if (!cancelled)
        Utils::showError(localization::tr(QStringLiteral("signInFailed")));
}

// The url is taken by value so the coroutine frame owns its copy for the whole await.
QCoro::Task<> LoginPage::openLink(QString url)
{
    // A link the system cannot open is told, with the address.
    try {
        co_await launchURL(url);
    } catch (const std::exception &e) {
        qInfo().noquote() << "terms link:" << url << e.what();
        Utils::showError(QStringLiteral("Could not launch ") + url);
    }
}

void LoginPage::setSigningIn(bool signingIn)
{
    // Each idle row gets !signingIn and each busy row gets signingIn, so exactly one of the two
    // sets is visible afterwards.
    _isSigningIn = signingIn;
    m_google->setVisible(!signingIn);
    m_apple->setVisible(!signingIn);
    m_terms->setVisible(!signingIn);
    m_progressGap->setVisible(signingIn);
    m_progress->setVisible(signingIn);
    for (QWidget *space : m_idleSpaces)
        space->setVisible(!signingIn);
    m_busySpace->setVisible(signingIn);
}

void LoginPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Button widths depend on the page width, so they are recomputed after each resize.
    updateSizes();
}

void LoginPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are recomputed on palette and style changes, sizes on font and style changes; a
    // style change does both.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange
        || event->type() == QEvent::StyleChange)
        applyColours();
    // The m_snackBarRoom check skips events that arrive before the constructor has made it.
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && m_snackBarRoom)
        updateSizes();
}

void LoginPage::updateSizes()
{
    // The room is the messenger's floating height for the page font plus 8, so a snack bar fits
    // below the terms.
    m_snackBarRoom->setFixedHeight(ScaffoldMessenger::floatingRoom(font()) + 8);
    // 80% of the page width, capped at kMaxWidth: a 400-wide page gives 320, a 1000-wide page
    // gives 800 and is cut to 500.
    const int w = int(std::min(width() * 0.8, kMaxWidth));
    m_google->setFixedWidth(w);
    m_apple->setFixedWidth(w);
}

void LoginPage::applyColours()
{
    if (!m_title)
        return; // a palette change while the page is being built
    // The title in the primary colour; the terms in white, or in the page's text
    // colour on a light page, where white would not show. The window's style sheet
    // would override a palette or a font, so they go in as the labels' own style sheets.
    m_title->setStyleSheet(QStringLiteral("color: %1; font-family: \"%2\"; font-size: 30px;")
                               .arg(palette().color(QPalette::Highlight).name(), kTitleFamily));
    const QColor page = palette().color(QPalette::Window);
    // A Window lightness above 0.6 counts as light: white (1.0) picks WindowText, a dark grey of
    // 0.2 picks white.
    const QColor termsColour = page.lightnessF() > 0.6 ? palette().color(QPalette::WindowText) : QColor(Qt::white);
    for (QLabel *label : m_termsTexts) {
        // Links are told apart by their underlined font, which TermsLink sets and termsText does
        // not; the style sheet restates the underline and the 12-pixel size.
        const bool link = label->font().underline();
        label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;%2")
                                 .arg(termsColour.name(), link ? QStringLiteral(" text-decoration: underline;") : QString()));
    }
}
