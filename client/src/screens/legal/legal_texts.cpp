/*
 * Builds the two legal texts as plain data, afresh on each call, with the contact address filled
 * into the last section. The strings are fixed English and do not pass through tr(), so they read
 * the same in every interface language. Items are stored without their bullet, which bulletLine()
 * puts in front when a screen shows them.
 */
#include "screens/legal/legal_texts.h"

// The escape is the bullet character, and the space after it belongs to the prefix: "Request a
// copy of your stored data." becomes "• Request a copy of your stored data."
QString bulletLine(const QString& item) {
    return QStringLiteral("\u2022 ") + item;
}

// Seven numbered sections. The numbers are part of the titles, so adding or moving a section means
// renumbering the ones after it by hand. The date is plain text too and is not derived from
// anything, so a change of wording does not move it.
LegalText privacyPolicyText(const QString& contact) {
    // The braces fill the structs by position: title, effective date, then the sections, each a
    // title followed by its list of items. Reordering the members of LegalText or LegalSection
    // would therefore put strings in the wrong place. Adjacent literals are joined by the compiler
    // without a gap, which is why a piece that continues on the next line ends with a space. Only
    // the contact line goes through arg(), so the percent sign in "100% secure" stays plain text.
    return {
        QStringLiteral("Privacy Policy"),
        QStringLiteral("Effective Date: 24 Mar 2025"),
        {
            {QStringLiteral("1. Information We Collect"),
             {QStringLiteral(
                  "Personal Information: When you sign up, we may collect your email address and name."),
              QStringLiteral("Usage Data: Information about how you use the app, including saved highlights, "
                             "summaries, and settings."),
              QStringLiteral("Device Information: Data such as device type, operating system, and app "
                             "performance analytics.")}},
            {QStringLiteral("2. How We Use Your Information"),
             {QStringLiteral("Provide and improve Lumiquill's summarization services."),
              QStringLiteral("Send summaries via scheduled emails if enabled by the user."),
              QStringLiteral("Enhance user experience through AI-powered insights."),
              QStringLiteral("Ensure compliance with legal obligations and prevent fraud.")}},
            {QStringLiteral("3. Data Sharing and Third Parties"),
             {QStringLiteral("We do not sell your personal data."),
              QStringLiteral("Cloud storage services: To save your highlights and summaries securely."),
              QStringLiteral("Analytics providers: To improve app performance and usability."),
              QStringLiteral("Legal authorities: If required by law or to protect our rights.")}},
            {QStringLiteral("4. Your Data Rights"),
             {QStringLiteral("Access, update, or delete your account information."),
              QStringLiteral("Request a copy of your stored data."),
              QStringLiteral("Withdraw consent for data collection where applicable.")}},
            {QStringLiteral("5. Data Security"),
             {QStringLiteral("We implement security measures to protect your data, but no method of "
                             "transmission over the internet is 100% secure."),
              QStringLiteral("Use Lumiquill at your own discretion.")}},
            {QStringLiteral("6. Changes to This Policy"),
             {QStringLiteral("We may update this Privacy Policy periodically."),
              QStringLiteral("Users will be notified of any significant changes through the app or email.")}},
            {QStringLiteral("7. Contact Us"),
             {QStringLiteral("For questions about this Privacy Policy, contact us at \"%1\".").arg(contact)}},
        },
    };
}

// Built in the same way as the privacy policy, with nine sections and its own effective date; the
// two dates are independent, so changing one text leaves the other's date alone. The contact
// address is put between the quotation marks of the last section exactly as given.
LegalText termsOfServiceText(const QString& contact) {
    return {
        QStringLiteral("Terms of Service"),
        QStringLiteral("Effective Date: 14 Mar 2025"),
        {
            {QStringLiteral("1. Use of Lumiquill"),
             {QStringLiteral("You must be at least 13 years old to use Lumiquill."),
              QStringLiteral("You agree to use the app only for lawful purposes and not engage in misuse."),
              QStringLiteral(
                  "We reserve the right to suspend or terminate accounts that violate these Terms.")}},
            {QStringLiteral("2. User Content & Data"),
             {QStringLiteral("You retain ownership of your highlights and summaries."),
              QStringLiteral("By using Lumiquill, you grant us a license to process and store your content "
                             "for app functionality."),
              QStringLiteral("We do not claim ownership of any user-generated content.")}},
            {QStringLiteral("3. Privacy & Data Usage"),
             {QStringLiteral("Your use of Lumiquill is also governed by our Privacy Policy."),
              QStringLiteral("We take data security seriously but cannot guarantee absolute protection."),
              QStringLiteral("You are responsible for safeguarding your login credentials.")}},
            {QStringLiteral("4. Prohibited Activities"),
             {QStringLiteral("Use the app for any illegal activities."),
              QStringLiteral(
                  "Distribute harmful software, spam, or manipulate the app\u2019s functionality."),
              QStringLiteral(
                  "Attempt to reverse-engineer or modify the app\u2019s code without permission.")}},
            {QStringLiteral("5. Intellectual Property"),
             {QStringLiteral(
                  "Lumiquill, including its algorithms, branding, and AI-driven services, remains our "
                  "proprietary property."),
              QStringLiteral("Unauthorized reproduction or redistribution of app features is strictly "
                             "prohibited.")}},
            {QStringLiteral("6. Limitation of Liability"),
             {QStringLiteral(
                  "Lumiquill provides summaries based on highlights, but we do not guarantee their "
                  "accuracy or effectiveness."),
              QStringLiteral(
                  "We are not responsible for any decisions made based on the information provided "
                  "by the app."),
              QStringLiteral("The app is provided \"as-is\" without warranties of any kind.")}},
            {QStringLiteral("7. Changes to These Terms"),
             {QStringLiteral("We may update these Terms periodically."),
              QStringLiteral("Continued use of the app signifies acceptance of the revised Terms.")}},
            {QStringLiteral("8. Governing Law"),
             {QStringLiteral("These Terms shall be governed by the laws of [Insert Jurisdiction]."),
              QStringLiteral("Any disputes must be resolved in accordance with local regulations.")}},
            {QStringLiteral("9. Contact Us"),
             {QStringLiteral("If you have any questions about these Terms, please contact us at \"%1\".")
                  .arg(contact)}},
        },
    };
}
