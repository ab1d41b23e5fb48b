// The callable functions of the embedded back end, by region and name, run with the
// signed-in session's caller and writing with the back end's own rights. Each checks
// who calls: a payload never names the caller.
#pragma once

#include "backend/service_error.h"

#include "backend/accounts/account_service.h"
#include "backend/documents/document_store.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace backend::functions {

inline constexpr QLatin1StringView kRegion{"europe-central2"};
inline constexpr QLatin1StringView kImageRegion{"europe-west1"};

// A failure as the client sees it: a callable error code ("unauthenticated",
// "permission-denied", "invalid-argument", "not-found", "unavailable", "internal") and a message.
class FunctionsError : public ServiceError {
public:
    using ServiceError::ServiceError;
};

// The favourites document id of a type code (1 tarkun ... 6 custom words); empty when unknown.
QString favouritesDocumentId(qint64 typeCode);

class ImageAnalyzer;

class FunctionsService {
public:
    // The image analyser is the process's shared one unless another is given.
    FunctionsService(documents::DocumentStore *store, accounts::AccountService *accounts, ImageAnalyzer *analyzer = nullptr);

    // Runs the function `name` of `region` for `caller` (nothing: nobody signed in).
    QCoro::Task<QVariant> call(QString region, QString name, QVariant data, std::optional<documents::Caller> caller);

private:
    using Function = std::function<QCoro::Task<QVariant>(FunctionsService *, QVariantMap, documents::Caller)>;
    documents::DocumentStore *m_store;
    accounts::AccountService *m_accounts;
    ImageAnalyzer *m_analyzer;
    QHash<QString, Function> m_functions; // "region/name"

    friend struct Callables;
};

// Where the back end records that a user likes a poem (read and written by it alone).
QString poemLikePath(const QString &poemId, const QString &email);

// The documents' caller of an accounts session.
documents::Caller callerOf(const accounts::SessionCaller &session);

// Wires the embedded back end together once per process: the document store learns the
// signed-in caller from the accounts service, and the triggers start.
FunctionsService &installBackEnd();

} // namespace backend::functions
