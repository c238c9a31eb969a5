/*
 * tamsil: recording and replay of extended-reality sessions.
 *
 * The one public header of libtamsil. It is valid C11 and C++; every type is a
 * plain, trivially copyable structure of fixed-width fields, and every function
 * has C linkage.
 *
 * Conventions of the whole interface:
 * - Enumerations are 32-bit unsigned values; their constants are named
 *   TypeName_Variant (Error_Ok, LogLevel_Error).
 * - Booleans are single bytes: 0 is false, any other value is true.
 * - Time stamps are signed 64-bit microseconds; time ranges are inclusive at
 *   both ends.
 * - Functions that can fail return an Error code; the details of a failure are
 *   queued in the log (see init_logging and process_log_messages).
 * - The library starts no threads and takes no locks of its own except the one
 *   of the log queue; a handle serves one thread at a time.
 */
#ifndef TAMSIL_H
#define TAMSIL_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__) || defined(__clang__)
#define TAMSIL_API __attribute__((visibility("default")))
#else
#define TAMSIL_API
#endif

#ifdef __cplusplus
#define TAMSIL_NOEXCEPT noexcept
/* In C++ an enumeration of the interface is a real enum with a 32-bit base. */
#define TAMSIL_ENUM(name) enum name : uint32_t
extern "C" {
#else
#define TAMSIL_NOEXCEPT
/* In C it is a 32-bit unsigned integer with its named constants. */
#define TAMSIL_ENUM(name) \
  typedef uint32_t name;  \
  enum name##_Variants
#endif

/* ------------------------------------------------------------------------ */
/* Math value types                                                         */
/* ------------------------------------------------------------------------ */

/* A vector in 3D space. */
typedef struct Vector3f32 {
  float x;
  float y;
  float z;
} Vector3f32;

/* A point in 2D space. */
typedef struct Point2f32 {
  float x;
  float y;
} Point2f32;

/* A point in 3D space. */
typedef struct Point3f32 {
  float x;
  float y;
  float z;
} Point3f32;

/* A rotation: w = s, (x, y, z) = v. Never normalised by the library. */
typedef struct Quaternionf32 {
  float s;
  Vector3f32 v;
} Quaternionf32;

/* A 4x4 matrix in column-major order: row r, column c is m[4 * c + r]. */
typedef struct Matrix4f32 {
  float m[16];
} Matrix4f32;

/* A ray; its direction need not be of unit length. */
typedef struct Rayf32 {
  Point3f32 origin;
  Vector3f32 direction;
} Rayf32;

/* ------------------------------------------------------------------------ */
/* Versions                                                                 */
/* ------------------------------------------------------------------------ */

/* A version number. The library's own versions carry build 4660; versions
 * read from a recording's header carry build 0. */
typedef struct Version {
  uint8_t major;
  uint8_t minor;
  uint8_t patch;
  int64_t build;
} Version;

/* ------------------------------------------------------------------------ */
/* Errors and logging                                                       */
/* ------------------------------------------------------------------------ */

/* The result code of every export that can fail. */
TAMSIL_ENUM(Error){
    Error_Ok = 0,
    Error_NullPointerPassed = 1,
    Error_Panic = 2,
    Error_Error = 3,
};

/* Log levels; as a maximum level, Off lets nothing through and Trace all. */
TAMSIL_ENUM(LogLevel){
    LogLevel_Off = 0, LogLevel_Error = 1, LogLevel_Warn = 2,
    LogLevel_Info = 3, LogLevel_Debug = 4, LogLevel_Trace = 5,
};

/* The argument of init_logging.
 * log_level: the most verbose level that is recorded.
 * max_log_wait_ms: the longest time a log call waits for the log queue's lock.
 *   Despite its name this value is counted in MICROSECONDS: the default 10000
 *   is a wait of 10 ms. The value 0 keeps the current wait. */
typedef struct LoggerConfiguration {
  LogLevel log_level;
  uint32_t max_log_wait_ms;
} LoggerConfiguration;

/* One queued log record. The texts are NUL-terminated and valid only during
 * the LogCallback call that receives them; file is "<unknown>" and line 0
 * when the log site is not known. */
typedef struct LogMessage {
  LogLevel level;
  const char* message;
  const char* file;
  uint32_t line;
} LogMessage;

typedef void (*LogCallback)(LogMessage msg);

/* ------------------------------------------------------------------------ */
/* Free functions                                                           */
/* ------------------------------------------------------------------------ */

/* Installs the log queue, sets the maximum level and (when not 0) the wait,
 * and discards every record not drained yet. Nothing is logged before the
 * first call. */
TAMSIL_API void init_logging(LoggerConfiguration config) TAMSIL_NOEXCEPT;

/* Hands every queued log record, oldest first, to f. The callback may log and
 * may call process_log_messages again. A null f leaves the queue untouched. */
TAMSIL_API void process_log_messages(LogCallback f) TAMSIL_NOEXCEPT;

/* The version of the data layer that encodes VR scenes: 4.0.0, build 4660. */
TAMSIL_API Version version_tamsil_data(void) TAMSIL_NOEXCEPT;

/* The version of the low-level stream format: 2.0.0, build 4660. */
TAMSIL_API Version version_low_level_stream(void) TAMSIL_NOEXCEPT;

/* The identity translated by (x, y, z). */
TAMSIL_API Matrix4f32 matrix4_from_translation(float x, float y, float z) TAMSIL_NOEXCEPT;

/* A transform with scale 1 that rotates by rotation, then translates by
 * translation. A null pointer gives a matrix of 16 NaNs. */
TAMSIL_API Matrix4f32 matrix4_from_translation_rotation(const Vector3f32* translation,
                                                        const Quaternionf32* rotation)
    TAMSIL_NOEXCEPT;

/* The inverse of original; 16 NaNs when its determinant is zero or the
 * pointer is null. */
TAMSIL_API Matrix4f32 matrix4_invert(const Matrix4f32* original) TAMSIL_NOEXCEPT;

/* The rotation by angle_deg degrees about axis (not normalised: an axis of
 * length L scales the vector part by L). A null axis gives the zero
 * quaternion. */
TAMSIL_API Quaternionf32 quaternion_from_angle_axis(float angle_deg, const Vector3f32* axis)
    TAMSIL_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TAMSIL_H */
