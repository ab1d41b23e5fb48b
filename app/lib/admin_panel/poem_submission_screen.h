// The panel's page of poems waiting for approval: a live list of the pending poems,
// newest first, 20 more at a time, each card accepted or deleted after a confirmation.
#pragma once

#include "lib/admin_panel/review_parts.h"
#include "lib/poems/model/poem.h"
#include "packages/cloud_firestore/cloud_firestore.h"

#include <QWidget>

#include <memory>

class FirestoreRepository;

// One pending poem: its title (or "Untitled") with the author's chip, the text on at most
// 8 lines, and the accept and delete buttons.
class PendingPoemCard : public review::ReviewCard {
    Q_OBJECT
public:
    static inline const QString kUntitled = QStringLiteral("Untitled");

    PendingPoemCard(std::shared_ptr<Poem> poem, FirestoreRepository *repository, QWidget *parent = nullptr);
    const std::shared_ptr<Poem> &poem() const { return m_poem; }

    // The stored text with each backslash-and-n pair turned back into a line break.
    static QString shownContent(const QString &stored);

private:
    std::shared_ptr<Poem> m_poem;
};

class PoemSubmissionsScreen : public review::ReviewPage {
    Q_OBJECT
public:
    static inline const QString kEmptyText = QStringLiteral("No pending poems");

    explicit PoemSubmissionsScreen(QWidget *parent = nullptr, FirestoreRepository *repository = nullptr);
};
