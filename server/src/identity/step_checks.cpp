/*
 * Each guard returns when its condition holds and otherwise throws a FapiError, so a caller can
 * run several in a row and go on only if none objects. They judge the record they are handed and
 * neither load nor save it. A check therefore holds only as long as that record is current, which
 * is why the sign-up steps load it under their lock first.
 */
#include "identity/step_checks.h"

#include "identity/fapi_error.h"

#include <string>
#include <utility>

namespace lumiquill::server::identity {
namespace {

const char* strategyName(Strategy strategy) {
    switch (strategy) {
    case Strategy::Password:
        return "password";
    case Strategy::EmailCode:
        return "email_code";
    }
    return "";
}

} // namespace

void requireStrategy(const HttpRequest& request, Strategy strategy, StrategyField field) {
    const std::string given = request.formValue("strategy").value_or("");
    const std::string wanted = strategyName(strategy);
    // Omitting the field is excused only with MayBeOmitted; a wrong name never is. "password" sent
    // where "email_code" is wanted gets the 422 in both modes.
    if (given == wanted || (given.empty() && field == StrategyField::MayBeOmitted)) {
        return;
    }
    throw FapiError(422, "form_param_value_invalid", "is invalid",
                    "Only the " + wanted + " strategy is supported.", "strategy");
}

void requireFirstFactorPending(const SignInRecord& signIn) {
    if (signIn.status != "needs_first_factor") {
        throw FapiError(400, "verification_already_verified", "Already verified",
                        "This sign-in has already passed its first factor.");
    }
}

UserRecord requireSecondFactorPending(const SignInRecord& signIn, std::optional<UserRecord> user) {
    // Testing the user here is what allows the dereference below.
    if (signIn.status != "needs_second_factor" || !user) {
        throw FapiError(400, "sign_in_no_second_factor", "No second factor needed",
                        "This sign-in does not need a second factor.");
    }
    return std::move(*user);
}

void requireUnverified(const SignUpRecord& signUp) {
    if (signUp.verificationStatus == "verified") {
        throw FapiError(400, "verification_already_verified", "Already verified",
                        "This e-mail address has already been verified.");
    }
}

} // namespace lumiquill::server::identity
