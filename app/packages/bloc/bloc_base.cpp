/*
 * Logs a holder's failure under its class name, adding the exception's message when the failure is
 * a std::exception.
 */
#include "packages/bloc/bloc_base.h"

#include <stdexcept>

namespace bloc {

void BlocBase::onError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning().noquote() << metaObject()->className() << "failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << metaObject()->className() << "failed";
    }
}

} // namespace bloc
