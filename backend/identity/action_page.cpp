// The page that e-mailed links open: confirms an address or sets a new password.
#include "identity/identity_routes.h"

#include "http/router.h"
#include "identity/identity_error.h"
#include "identity/identity_service.h"
#include "server_context.h"

using namespace Qt::StringLiterals;

namespace backend {

namespace {

const QString actionPath = u"/identity/action"_s;

// Builds the whole HTML document. The title is escaped here for both places it appears, but the
// body goes in as it stands, so a caller has to escape every value it puts there.
QString page(const QString &title, const QString &body)
{
    return u"<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>"_s + title.toHtmlEscaped() +
           u"</title><style>body{font-family:sans-serif;max-width:28rem;margin:4rem auto;"
           "padding:0 1rem;color:#1c1b22}h1{font-size:1.4rem}input{width:100%;padding:.5rem;"
           "margin:.5rem 0;box-sizing:border-box}button{padding:.5rem 1rem}</style></head><body><h1>"_s
           + title.toHtmlEscaped() + u"</h1>"_s + body + u"</body></html>"_s;
}

// Turns an error code into a sentence for the visitor. Codes without a case of their own,
// INVALID_OOB_CODE among them, end at the last sentence.
QString failureText(const IdentityError &error)
{
    const auto &message = error.message();
    if (message == u"EXPIRED_OOB_CODE"_s)
        return u"This link has expired. Ask for a new one from Vantrel AI."_s;
    // Compared by prefix because validatePassword adds an explanation after the code. The 6 in
    // this text and the minlength in resetForm are literals, while validatePassword reads its
    // minimum from the settings, so the three belong together when one changes.
    if (message.startsWith(u"WEAK_PASSWORD"_s))
        return u"The password must have at least 6 characters."_s;
    if (message == u"MISSING_PASSWORD"_s)
        return u"Please enter a new password."_s;
    if (message == u"USER_DISABLED"_s)
        return u"This account has been disabled."_s;
    if (message == u"EMAIL_EXISTS"_s)
        return u"Another account already uses this email address."_s;
    return u"This link is invalid or has already been used."_s;
}

// Every refusal answers with status 400, whatever its cause; only the sentence differs.
Response failurePage(const IdentityError &error)
{
    return Response::html(page(u"Something went wrong"_s,
                               u"<p>"_s + failureText(error).toHtmlEscaped() + u"</p>"_s),
                          400);
}

// An empty `problem` gives the first view of the form. A non-empty one adds the reason for the
// last refusal above the same form, with the same code still in it.
QString resetForm(const QString &code, const QString &email, const QString &problem = {})
{
    QString body = u"<p>Choose a new password for "_s + email.toHtmlEscaped() + u".</p>"_s;
    if (!problem.isEmpty())
        body += u"<p><strong>"_s + problem.toHtmlEscaped() + u"</strong></p>"_s;
    // The form posts to the bare path without a query, so the mode and the code travel as hidden
    // fields, which the POST handler reads back. The code is escaped because it sits inside an
    // attribute value.
    body += u"<form method=\"post\" action=\""_s + actionPath +
            u"\"><input type=\"hidden\" name=\"mode\" value=\"resetPassword\">"
            "<input type=\"hidden\" name=\"oobCode\" value=\""_s + code.toHtmlEscaped() +
            u"\"><input type=\"password\" name=\"newPassword\" autocomplete=\"new-password\" "
            "placeholder=\"New password\" required minlength=\"6\">"
            "<button type=\"submit\">Save password</button></form>"_s;
    return page(u"Reset your password"_s, body);
}

} // namespace

void registerIdentityActionRoutes(Router &router, ServerContext &context)
{
    // The handler keeps a reference to the context, which must therefore outlive the router. The
    // two e-mail modes take effect as soon as the link is opened; resetPassword only checks the
    // code and shows the form, and the change itself waits for the POST.
    router.get(actionPath, [&context](RequestContext &request) {
        const auto mode = request.queryValue(u"mode"_s);
        const auto code = request.queryValue(u"oobCode"_s);
        try {
            if (mode == u"verifyEmail"_s) {
                const auto email = context.identity.applyEmailVerification(code);
                return Response::html(page(u"Your email has been verified"_s,
                                           u"<p>"_s + email.toHtmlEscaped() +
                                               u" is confirmed. You can return to Vantrel AI "
                                               "and continue.</p>"_s));
            }
            if (mode == u"verifyAndChangeEmail"_s) {
                const auto email = context.identity.applyEmailChange(code);
                return Response::html(page(u"Your email has been changed"_s,
                                           u"<p>Your account now signs in as "_s + email.toHtmlEscaped() +
                                               u". Sign in to Vantrel AI again with this address.</p>"_s));
            }
            if (mode == u"resetPassword"_s)
                return Response::html(resetForm(code, context.identity.checkPasswordResetCode(code)));
        } catch (const IdentityError &error) {
            return failurePage(error);
        }
        // Reached when the mode is missing or none of the three above, so such a request gets the
        // same page as a bad code.
        return failurePage(IdentityError(u"INVALID_OOB_CODE"_s));
    }, Router::Access::Public);

    router.post(actionPath, BodyFields::raw(limits::formBody), [&context](RequestContext &request) {
        const auto form = request.form();
        const auto code = form.value(u"oobCode"_s);
        // Of the three modes only the password reset has a form, so any other mode posted here is
        // refused before the service is called.
        if (form.value(u"mode"_s) != u"resetPassword"_s)
            return failurePage(IdentityError(u"INVALID_OOB_CODE"_s));
        // A refusal that the visitor can mend by typing another password brings the form back; the
        // others end on the failure page. For instance "WEAK_PASSWORD : Password should be at
        // least 6 characters" shows the form again, EXPIRED_OOB_CODE does not. The code is checked
        // once more because that call supplies the address shown in the form. `code` is captured
        // by value, so the lambda does not lean on a local of the handler.
        const auto refused = [&context, code](const IdentityError &error) {
            const auto &message = error.message();
            if (message.startsWith(u"WEAK_PASSWORD"_s) || message == u"MISSING_PASSWORD"_s)
                return Response::html(
                    resetForm(code, context.identity.checkPasswordResetCode(code), failureText(error)),
                    400);
            return failurePage(error);
        };
        const auto changed = [](const QJsonObject &answer) {
            return Response::html(page(u"Your password has been changed"_s,
                                       u"<p>You can now sign in to Vantrel AI as "_s
                                           + answer.value(u"email"_s).toString().toHtmlEscaped()
                                           + u" with the new password.</p>"_s));
        };
        // Refusals can come at two moments: an IdentityError raised while staging lands in the
        // catch below, one raised by the finish step is caught inside answerStaged. Both go to
        // `refused`, so the visitor sees the same page either way.
        try {
            const auto operation = context.identity.stageResetPassword(
                {{u"oobCode"_s, code}, {u"newPassword"_s, form.value(u"newPassword"_s)}});
            return answerStaged(request, context.workers, operation, changed, refused);
        } catch (const IdentityError &error) {
            return refused(error);
        }
    }, Router::Access::Public);
}

} // namespace backend
