/*
 * Builds a read-only view of the shared text with Copy, Send by e-mail and Close buttons, labelled
 * in the locale's language through nativeText. Each button ends the dialog with its own Result
 * code, and finished() carries that code to the caller. Copying puts the text on the clipboard.
 * Mailing opens the desktop's mail handler with a URL from mailUrl.
 */
#include "plugins/share/share_dialog.h"

#include "plugins/common/native_texts.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace plugins {

ShareDialog::ShareDialog(const QString &text, const QString &subject, QWidget *parent, const QLocale &locale)
    : QDialog(parent)
    , m_text(new QPlainTextEdit(text, this))
    , m_subject(subject)
{
    const NativeLanguage language = nativeLanguage(locale);
    // An empty subject falls back to the translated word "Share" as the title.
    setWindowTitle(subject.isEmpty() ? nativeText(QStringLiteral("Share"), language) : subject);
    setObjectName(QStringLiteral("shareDialog"));
    m_text->setReadOnly(true);
    m_text->setObjectName(QStringLiteral("shareText"));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *copy = buttons->addButton(nativeText(QStringLiteral("Copy"), language), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("shareCopy"));
    QPushButton *mail = buttons->addButton(nativeText(QStringLiteral("Send by e-mail"), language), QDialogButtonBox::ActionRole);
    mail->setObjectName(QStringLiteral("shareMail"));
    // The Close button has the reject role, so it reaches the rejected() connection below. Escape
    // also rejects, with code 0, which equals Dismissed.
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("shareClose"));
    close->setText(nativeText(QStringLiteral("Close"), language));
    connect(copy, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(m_text->toPlainText());
        done(Copied);
    });
    connect(mail, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(mailUrl(m_subject, m_text->toPlainText()));
        done(Mailed);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(Dismissed); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    resize(420, 260);
}

QString ShareDialog::text() const
{
    return m_text->toPlainText();
}

QUrl ShareDialog::mailUrl(const QString &subject, const QString &body)
{
    QUrl url(QStringLiteral("mailto:"));
    QUrlQuery query;
    // The subject item is left out when empty; the body is always added, even when empty.
    if (!subject.isEmpty())
        query.addQueryItem(QStringLiteral("subject"), QString::fromUtf8(QUrl::toPercentEncoding(subject)));
    query.addQueryItem(QStringLiteral("body"), QString::fromUtf8(QUrl::toPercentEncoding(body)));
    url.setQuery(query);
    return url;
}

} // namespace plugins
