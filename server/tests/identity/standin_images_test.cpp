// Profile images: recognised by content, stored, served back at the user's image_url.
#include "identity/image_type.h"
#include "standin_fixture.h"

namespace lumiquill::server::testing {
namespace {

// The 8-byte PNG signature and 24 filler bytes, 32 in all. It is no decodable picture, so an
// upload that succeeds with it was judged by its leading bytes alone.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(24, '\x01');

TEST(ImageType, RecognisesTheFourFormatsByTheirFirstBytes) {
    EXPECT_EQ(identity::detectImageType(kPng), "image/png");
    EXPECT_EQ(identity::detectImageType("\xff\xd8\xff\xe0rest"), "image/jpeg");
    EXPECT_EQ(identity::detectImageType("GIF89a..."), "image/gif");
    EXPECT_EQ(identity::detectImageType("RIFF\x10\0\0\0WEBPVP8 "),
              std::nullopt); // embedded NUL cuts the literal
    // The explicit length keeps the NUL bytes: 4 for RIFF, 4 for the size, 8 for "WEBPVP8 ". RIFF
    // alone would not do, since other formats share that container.
    EXPECT_EQ(identity::detectImageType(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), "image/webp");
    EXPECT_EQ(identity::detectImageType("<svg xmlns='http://www.w3.org/2000/svg'/>"), std::nullopt);
    // A signature cut short must not match.
    EXPECT_EQ(identity::detectImageType("\x89PN"), std::nullopt);
    EXPECT_EQ(identity::detectImageType(""), std::nullopt);
}

class ProfileImage : public StandInTest {
protected:
    void SetUp() override {
        identity::StandInSettings settings;
        settings.maxProfileImageBytes = 1024;
        start(settings);
        desktop.call("POST", "/v1/client");
        // The sign-up needs the client token that the call before it obtained.
        sessionId = signUp(desktop, "pic@example.com").body["response"]["created_session_id"];
    }
    // The file name and declared type stay PNG whatever the content, so a different type in an
    // answer can only come from the bytes.
    Reply upload(const std::string& content, const std::string& part = "file") {
        return desktop.call("POST", "/v1/me/profile_image?_clerk_session_id=" + sessionId, {},
                            {FilePart{part, "me.png", "image/png", content}});
    }
    FapiClient desktop{router};
    std::string sessionId;
};

TEST_F(ProfileImage, UploadedImageIsServedAtTheUsersImageUrl) {
    Reply first = upload(kPng);
    ASSERT_EQ(first.status, 200) << first.raw;
    EXPECT_EQ(first.body["response"]["object"], "image");
    const std::string url = first.body["response"]["public_url"];
    const auto& user = first.body["client"]["sessions"][0]["user"];
    EXPECT_EQ(user["image_url"], url);
    EXPECT_EQ(user["has_image"], true);
    // ASSERT, because the substr calls below cut off this prefix by length to get from the URL to
    // the route path.
    ASSERT_EQ(url.rfind(kPublicUrl + "/v1/images/", 0), 0u) << url;

    // A fresh client without a token: reading an image needs no sign-in.
    FapiClient anyone(router);
    Reply served = anyone.call("GET", url.substr(kPublicUrl.size()));
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.contentType, "image/png");
    EXPECT_EQ(served.raw, kPng);

    // Sent with the declared type image/png, yet served as image/gif further down.
    const std::string gif = "GIF89a-second";
    Reply second = upload(gif);
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(anyone.call("GET", url.substr(kPublicUrl.size())).status, 404); // the old image is gone
    Reply replaced = anyone.call(
        "GET", second.body["response"]["public_url"].get<std::string>().substr(kPublicUrl.size()));
    EXPECT_EQ(replaced.contentType, "image/gif");
    EXPECT_EQ(replaced.raw, gif);
}

TEST_F(ProfileImage, RefusesWhatIsNotAnAcceptableImage) {
    EXPECT_EQ(upload("<html>not an image</html>").errorCode(), "form_param_format_invalid");
    // 32 + 1024 = 1056 bytes, over the limit of 1024 set in SetUp.
    EXPECT_EQ(upload(kPng + std::string(1024, 'x')).status, 413);
    EXPECT_EQ(upload(kPng, "avatar").errorCode(), "form_param_missing");

    // The client is signed in here, but the request does not name a session, and that alone is
    // refused.
    Reply noSession =
        desktop.call("POST", "/v1/me/profile_image", {}, {FilePart{"file", "a.png", "image/png", kPng}});
    EXPECT_EQ(noSession.status, 401);
    // After the sign-out, upload() still names the old session id, which no longer counts.
    desktop.call("DELETE", "/v1/client/sessions");
    EXPECT_EQ(upload(kPng).status, 401);
}

TEST_F(StandInTest, SigningKeyIsOwnerOnlyAndReusedAfterRestart) {
    const auto keyFile = dir.path() / "identity-signing-key.pem";
    const auto perms = std::filesystem::status(keyFile).permissions();
    // The mask leaves out special bits such as set-uid; what remains must be exactly read and
    // write for the owner.
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(identity.standIn->keyId().rfind("ins_", 0), 0u);

    FapiClient desktop = newClient();
    Reply up = signUp(desktop, "restart@example.com");
    const std::string jwt = up.body["client"]["sessions"][0]["last_active_token"]["jwt"];
    const std::string clientToken = desktop.token;

    // A second start on the same data folder: same key, same users and clients.
    auto restarted = identity::createEmbeddedIdentity(
        dir.path(), kPublicUrl, {false, false, false, 8, identity::PasswordHashCost::Minimum});
    EXPECT_EQ(restarted.standIn->keyId(), identity.standIn->keyId());
    EXPECT_TRUE(restarted.verifier->verify("Bearer " + jwt));
    RecordingRouter restartedRouter;
    identity::registerIdentityRoutes(restartedRouter, *restarted.standIn);
    FapiClient same(restartedRouter);
    same.token = clientToken;
    EXPECT_EQ(same.call("GET", "/v1/client").body["response"]["sessions"].size(), 1u);
}

} // namespace
} // namespace lumiquill::server::testing
