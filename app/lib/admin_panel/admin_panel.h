// The administration panel: two live counters of what waits for review, and two tabs,
// the pending poems and the pending cleaning proposals. Built only for administrators
// (the route checks); what they may read and change is the back end's to decide.
#pragma once

#include "lib/core/utils/icons.h"
#include "packages/cloud_firestore/cloud_firestore.h"

#include <QColor>
#include <QObject>
#include <QWidget>

#include <memory>

class QStackedWidget;
class FirestoreRepository;
class PoemSubmissionsScreen;
class CleanScreen;

// Which of a fixed number of tabs is selected; the tab bar and the pages share it.
class TabController : public QObject {
    Q_OBJECT
public:
    TabController(int length, QObject *parent = nullptr);
    int length() const { return m_length; }
    int index() const { return m_index; }
    void animateTo(int index);

signals:
    void indexChanged(int index);

private:
    int m_length;
    int m_index = 0;
};

// A counter of documents: the icon, the count of the latest snapshot of its live query
// ("0" before the first one and after an error), and the label.
class _StatCard : public QWidget {
    Q_OBJECT
public:
    _StatCard(AppIcon icon, const QString &label, const cloud_firestore::Query &query, const QColor &accent, QWidget *parent = nullptr);
    ~_StatCard() override;

    const QString &label() const { return m_label; }
    QString countText() const { return QString::number(m_count); }
    QSize sizeHint() const override { return {200, 124}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon m_icon;
    QString m_label;
    QColor m_accent;
    qsizetype m_count = 0;
    std::unique_ptr<cloud_firestore::ListenerRegistration> m_listener;
};

class AdminPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Admin Panel");
    static inline const QString kSubtitle = QStringLiteral("Manage submissions & reviews");
    static inline const QString kPendingPoems = QStringLiteral("Pending Poems");
    static inline const QString kPendingCleans = QStringLiteral("Pending Cleans");
    static inline const QString kPoemsTab = QStringLiteral("Poems");
    static inline const QString kCleansTab = QStringLiteral("Cleans");

    explicit AdminPanel(QWidget *parent = nullptr, FirestoreRepository *repository = nullptr);
    ~AdminPanel() override;

    TabController *tabController() const { return m_tabController; }
    _StatCard *pendingPoemsCard() const { return m_poemsCount; }
    _StatCard *pendingCleansCard() const { return m_cleansCount; }
    PoemSubmissionsScreen *poemsPage() const { return m_poemsPage; }
    CleanScreen *cleansPage() const { return m_cleansPage; }

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    TabController *m_tabController;
    _StatCard *m_poemsCount = nullptr;
    _StatCard *m_cleansCount = nullptr;
    QStackedWidget *m_pages = nullptr;
    PoemSubmissionsScreen *m_poemsPage = nullptr;
    CleanScreen *m_cleansPage = nullptr;
};
