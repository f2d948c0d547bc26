// Writing a new image for an image recorder: the source's bytes go to a temporary image beside the
// held one (temporary_image.h), large files copied in by the kernel where the source hands them over.
#pragma once

#include <memory>

#include <imapi.h>

#include "platform/imapi/image_recorder/image_hold.h"
#include "platform/imapi/image_recorder/temporary_image.h"
#include "platform/imapi/recorder_device.h"

// Writes the whole source to a temporary image in the held image's folder and seals it (durable,
// with the permissions it will have), answering it in *written for the caller to read back and then
// commit or let go. A cancel (IMAPI_E_USERABORT) or any failure leaves nothing behind, and the held
// image is never touched here.
HRESULT WriteImageFile(ImageHold& hold, ImageSource& source, const WriteProgress& progress,
                       std::unique_ptr<TemporaryImage>* written);
