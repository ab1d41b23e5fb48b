// The panel's page of cleaning proposals waiting for review: a live list of the pending
// pairs, newest first, 20 more at a time, each accepted or deleted after a confirmation.
#pragma once

#include "lib/admin_panel/review_parts.h"
#include "lib/cleaning/sentence.h"
#include "packages/cloud_firestore/cloud_firestore.h"

#include <QWidget>

class FirestoreRepository;

// A language tag on its small rounded label, then the text, wrapping in the rest of the row.
class _LangLabel : public QWidget {
    Q_OBJECT
public:
    _LangLabel(const QString &tag, const QString &text, const QColor &accent, QWidget *parent = nullptr);
    const QString &tag() const { return m_tag; }
    QString text() const;

private:
    QString m_tag;
};

// One pending proposal: who sent it (or "Unknown"), the Russian and the Chechen word, and
// the accept and delete buttons.
class PendingCleanCard : public review::ReviewCard {
    Q_OBJECT
public:
    static inline const QString kUnknown = QStringLiteral("Unknown");

    PendingCleanCard(Sentence sentence, FirestoreRepository *repository, QWidget *parent = nullptr);
    const Sentence &sentence() const { return m_sentence; }

private:
    Sentence m_sentence;
};

class CleanScreen : public review::ReviewPage {
    Q_OBJECT
public:
    static inline const QString kEmptyText = QStringLiteral("No pending cleans");

    explicit CleanScreen(QWidget *parent = nullptr, FirestoreRepository *repository = nullptr);
};
