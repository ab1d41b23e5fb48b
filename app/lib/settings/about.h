// The about page ("/about"): the privacy-policy and terms links, the application's
// version, and the deletion of the signed-in account.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
namespace router { class Route; }

class About : public QWidget {
    Q_OBJECT
public:
    explicit About(QWidget *parent = nullptr);

    // What the version holder says; "0.0.0" until the platform answers.
    const QString &version() const { return m_version; }
    QLabel *versionLabel() const { return m_versionLabel; }

    // Asks the platform for the version (not waited for).
    void getVersion();
    // Opens the deletion confirmation.
    void showDeleteDialog();

    // The maker's pages on its web site.
    static QString policyUrl();
    static QString termsUrl();

signals:
    void versionChanged(const QString &version);
    // A deletion ended without deleting (the error is shown; the dialog stays).
    void deletionFailed();

private:
    static QCoro::Task<> loadVersion(QPointer<About> page);
    static QCoro::Task<> deleteUserAccount(QPointer<About> page, QPointer<router::Route> dialog);
    static QCoro::Task<bool> _reauthenticateAndDelete(QPointer<About> page);
    void setVersion(const QString &version);

    QString m_version = QStringLiteral("0.0.0");
    QLabel *m_versionLabel = nullptr;
    bool m_deleting = false;
};
