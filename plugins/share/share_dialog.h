// The share sheet of this host: the shared text, to copy or to send by e-mail; its texts
// in the system's language.
#pragma once

#include <QDialog>
#include <QLocale>

class QPlainTextEdit;

namespace plugins {

class ShareDialog : public QDialog {
    Q_OBJECT
public:
    enum Result { Dismissed = 0, Copied = 1, Mailed = 2 };
    ShareDialog(const QString &text, const QString &subject, QWidget *parent = nullptr, const QLocale &locale = QLocale::system());

    QString text() const;
    static QUrl mailUrl(const QString &subject, const QString &body);

private:
    QPlainTextEdit *m_text;
    QString m_subject;
};

} // namespace plugins
