// libisofs as the engine includes it: with its own burn_source (libburn is never included beside it).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>

#define LIBISOFS_WITHOUT_LIBBURN 1
#include <libisofs/libisofs.h>
