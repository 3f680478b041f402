// Profile images: uploaded by the signed-in user, served back publicly by their unguessable id.
#include "identity/fapi_error.h"
#include "identity/identity_standin.h"
#include "identity/image_type.h"
#include "identity/random_ids.h"

#include <algorithm>

namespace lumiquill::server::identity {

// Stores a signed-in user's picture and serves it back by id. An upload is checked in steps,
// session first, then the file's presence, size and detected type, and only then does anything
// reach the store. The new image is inserted, the user's previous one deleted, and the user record
// pointed at the new id, all under mutex_. image() needs no session and takes no lock of its own;
// it answers with the content type detected at upload.
HttpResponse IdentityStandIn::uploadProfileImage(const HttpRequest& request) {
    const auto sessionId = request.queryValue("_clerk_session_id");
    if (!sessionId || sessionId->empty()) {
        throw FapiError(401, "authentication_invalid", "Invalid authentication", "A session is required.");
    }
    std::lock_guard lock(mutex_);
    ClientRecord client = requireClient(request);
    SessionRecord session = requireActiveSession(client, *sessionId);

    auto file = std::find_if(request.files.begin(), request.files.end(),
                             [](const FilePart& part) { return part.name == "file"; });
    if (file == request.files.end()) {
        throw formParamMissing("file");
    }
    // A file of exactly maxProfileImageBytes passes; one byte more is refused before its type is
    // examined.
    if (file->content.size() > settings_.maxProfileImageBytes) {
        throw FapiError(
            413, "image_too_large", "Image too large",
            "The image is larger than " + std::to_string(settings_.maxProfileImageBytes) + " bytes.", "file");
    }
    const auto contentType = detectImageType(file->content);
    if (!contentType) {
        throw FapiError(422, "form_param_format_invalid", "is invalid",
                        "The file must be a PNG, JPEG, GIF or WebP image.", "file");
    }
    auto user = store_->userById(session.userId);
    if (!user) {
        throw notFound("User");
    }
    ImageRecord image{randomId("img"), user->id, *contentType, file->content, now()};
    store_->insertImage(image);
    // user->imageId still holds the old id here, so this must run before it is overwritten below.
    if (!user->imageId.empty()) {
        store_->deleteImage(user->imageId);
    }
    user->imageId = image.id;
    user->updatedAt = image.createdAt;
    store_->updateUser(*user);
    const nlohmann::json response = {{"object", "image"},
                                     {"id", image.id},
                                     {"name", file->filename.empty() ? image.id : file->filename},
                                     {"public_url", imageUrl(*user)}};
    return envelope(response, client, request);
}

HttpResponse IdentityStandIn::image(const HttpRequest& request) const {
    auto it = request.pathParams.find("id");
    auto record = it == request.pathParams.end() ? std::nullopt : store_->imageById(it->second);
    if (!record) {
        throw notFound("Image");
    }
    HttpResponse response;
    response.contentType = record->contentType;
    response.body = record->data;
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // 86400 seconds is one day. Each upload gets a new random id, so a cached response does not
    // hide a newer picture under the same URL.
    response.headers.emplace_back("Cache-Control", "public, max-age=86400");
    return response;
}

} // namespace lumiquill::server::identity
