// What the back end removes when an account is deleted, so that "Your account and all
// your data will be deleted" holds: everything the user wrote (posts, comments and
// replies with all that lies under them, reports, cleaning proposals, poems waiting or
// approved, the recordings they uploaded), what they liked and saved, and their user
// document; the counts those fed ("likes", "nbComments", "nbReplies", the other users'
// "nbComments") come down with them.
#pragma once

#include "backend/accounts/account_service.h"

#include <qcoro/qcorotask.h>

namespace backend::documents { class DocumentStore; }
namespace backend::storage { class StorageService; }

namespace backend::functions {

// One transaction of the store (all or nothing), then the storage's objects.
QCoro::Task<> removeAccountData(documents::DocumentStore *store, storage::StorageService *storage, accounts::User user);

} // namespace backend::functions
