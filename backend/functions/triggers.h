// What the hosted back end's triggers keep, done here as a write observer of the store
// (each commit's follow-up, with the back end's rights, on the store's worker): "nbQuestions",
// "nbComments" and "nbPoems" of users; "nbComments" of posts and "nbReplies" of comments;
// the forum's change marker "lastlyAddedQuestions/chechen" on a new post. And, from the
// accounts service, the user document at first sign-in.
#pragma once

#include <QList>

namespace backend::documents {
class DocumentStore;
class Transaction;
struct WrittenDocument;
} // namespace backend::documents
namespace backend::accounts { class AccountService; }

namespace backend::functions {

// The counters' follow-up writes for one committed write.
void countWrites(const QList<documents::WrittenDocument> &written, documents::Transaction &followUp);

// Starts the triggers over the store: every write committed after this call counts.
void startTriggers(documents::DocumentStore *store, accounts::AccountService *accounts);

} // namespace backend::functions
