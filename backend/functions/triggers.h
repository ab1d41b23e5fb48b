// What the hosted back end's triggers keep, done here by listening to the store with the
// back end's rights: the user document at first sign-in; "nbQuestions", "nbComments" and
// "nbPoems" of users; "nbComments" of posts and "nbReplies" of comments; the forum's change
// marker "lastlyAddedQuestions/chechen" on a new post.
#pragma once

namespace backend::documents { class DocumentStore; }
namespace backend::accounts { class AccountService; }

namespace backend::functions {

void startTriggers(documents::DocumentStore *store, accounts::AccountService *accounts);

} // namespace backend::functions
