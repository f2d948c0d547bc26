/* Our streams are made and read through the copy of struct iso_stream in iso_stream_layout.h. Here,
   where libisofs.h shows its own declaration, the copy must match it member for member, or the
   engine does not build: a libisofs whose stream layout changed would otherwise read our streams'
   memory as something else. A libisofs that no longer shows the layout to C cannot be checked, and
   fails the build too (the declaration below is then missing). */
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <time.h>

#define LIBISOFS_WITHOUT_LIBBURN 1
#include <libisofs/libisofs.h>

#if !defined(iso_lib_header_version_major) || !defined(iso_lib_header_version_minor)
#error "libisofs.h gives no version: the copied stream layout cannot be checked against it"
#endif

#include "platform/imapi/iso/iso_stream_layout.h"

#define SAME_TYPE(expression, type) _Generic((expression), type: 1, default: 0)

#define THEIRS(member) (((struct iso_stream*)0)->member)
#define OURS(member) (((struct iso_stream_copy*)0)->member)

_Static_assert(sizeof(struct iso_stream) == sizeof(struct iso_stream_copy), "libisofs's iso_stream changed size");
_Static_assert(_Alignof(struct iso_stream) == _Alignof(struct iso_stream_copy), "libisofs's iso_stream changed alignment");
_Static_assert(offsetof(struct iso_stream, class) == offsetof(struct iso_stream_copy, iface),
               "libisofs's iso_stream moved its interface pointer");
_Static_assert(offsetof(struct iso_stream, refcount) == offsetof(struct iso_stream_copy, refcount),
               "libisofs's iso_stream moved its reference count");
_Static_assert(offsetof(struct iso_stream, data) == offsetof(struct iso_stream_copy, data),
               "libisofs's iso_stream moved its data pointer");
_Static_assert(SAME_TYPE(THEIRS(class), IsoStreamIface*), "libisofs's iso_stream interface changed type");
_Static_assert(SAME_TYPE(THEIRS(refcount), int), "libisofs's iso_stream reference count changed type");
_Static_assert(SAME_TYPE(THEIRS(data), void*), "libisofs's iso_stream data changed type");
_Static_assert(SAME_TYPE(OURS(iface), IsoStreamIface*) && SAME_TYPE(OURS(refcount), int) && SAME_TYPE(OURS(data), void*),
               "the copy's members have other types");

/* A translation unit must declare something; this one is only its checks. */
extern const int kIsoStreamLayoutChecked;
const int kIsoStreamLayoutChecked = 1;
