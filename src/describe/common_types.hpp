// Rows of the types the whole interface shares: the math types over f32, the
// version record, the logging types, the error enumeration, and the slices
// and options over primitives and Vector3f32.
#pragma once

#include "describe/rows.hpp"
#include "describe/texts.hpp"

namespace tamsil::describe {

// The row gives the struct, its generic name with the argument float, a namespace and a text, then
// one entry per field; field types are not spelled out. A row alone does not put a type into the
// API's inventory: ApiDescription::build() lists what function signatures and extra types reach.
TAMSIL_DESCRIBE_GENERIC_STRUCT(Vector3f32, "Vector3", float, kCommonNamespace, text::kVector3f32,
                               TAMSIL_FIELD(x, text::kComponentX),
                               TAMSIL_FIELD(y, text::kComponentY),
                               TAMSIL_FIELD(z, text::kComponentZ));

// The component texts are shared with Vector3f32 and Point3f32, so rewording one changes the
// description of all three.
TAMSIL_DESCRIBE_GENERIC_STRUCT(Point2f32, "Point2", float, kCommonNamespace, text::kPoint2f32,
                               TAMSIL_FIELD(x, text::kComponentX),
                               TAMSIL_FIELD(y, text::kComponentY));

TAMSIL_DESCRIBE_GENERIC_STRUCT(Point3f32, "Point3", float, kCommonNamespace, text::kPoint3f32,
                               TAMSIL_FIELD(x, text::kComponentX),
                               TAMSIL_FIELD(y, text::kComponentY),
                               TAMSIL_FIELD(z, text::kComponentZ));

// Both parts carry text::kNone; only the struct as a whole has a text.
TAMSIL_DESCRIBE_GENERIC_STRUCT(Quaternionf32, "Quaternion", float, kCommonNamespace,
                               text::kQuaternionf32, TAMSIL_FIELD(s, text::kNone),
                               TAMSIL_FIELD(v, text::kNone));

TAMSIL_DESCRIBE_GENERIC_STRUCT(Matrix4f32, "Matrix4", float, kCommonNamespace, text::kMatrix4f32,
                               TAMSIL_FIELD(m, text::kMatrix4f32M));

TAMSIL_DESCRIBE_GENERIC_STRUCT(Rayf32, "Ray", float, kCommonNamespace, text::kRayf32,
                               TAMSIL_FIELD(origin, text::kRayf32Origin),
                               TAMSIL_FIELD(direction, text::kRayf32Direction));

// Uses the plain form, without a generic name or argument, and kEmptyNamespace where the
// neighbouring rows pass kCommonNamespace.
TAMSIL_DESCRIBE_STRUCT(Version, kEmptyNamespace, text::kVersion,
                       TAMSIL_FIELD(major, text::kVersionMajor),
                       TAMSIL_FIELD(minor, text::kVersionMinor),
                       TAMSIL_FIELD(patch, text::kVersionPatch),
                       TAMSIL_FIELD(build, text::kVersionBuild));

// The leading :: is needed: inside tamsil::describe a bare Error would find the class
// tamsil::Error instead of the global C enumeration. Error_Ok is handed over separately, besides
// being listed as the variant Ok.
TAMSIL_DESCRIBE_ERROR_ENUM(::Error, Error_Ok, kCommonNamespace, text::kError,
                           TAMSIL_VARIANT(::Error, Ok, text::kErrorOk),
                           TAMSIL_VARIANT(::Error, NullPointerPassed,
                                          text::kErrorNullPointerPassed),
                           TAMSIL_VARIANT(::Error, Panic, text::kErrorPanic),
                           TAMSIL_VARIANT(::Error, Error, text::kErrorError));

// This enumeration has a variant called Error too. Each variant row names its enumeration first,
// which keeps LogLevel's Error apart from the one of ::Error.
TAMSIL_DESCRIBE_ENUM(LogLevel, kCommonNamespace, text::kLogLevel,
                     TAMSIL_VARIANT(LogLevel, Off, text::kNone),
                     TAMSIL_VARIANT(LogLevel, Error, text::kNone),
                     TAMSIL_VARIANT(LogLevel, Warn, text::kNone),
                     TAMSIL_VARIANT(LogLevel, Info, text::kNone),
                     TAMSIL_VARIANT(LogLevel, Debug, text::kNone),
                     TAMSIL_VARIANT(LogLevel, Trace, text::kNone));

TAMSIL_DESCRIBE_STRUCT(LoggerConfiguration, kCommonNamespace, text::kLoggerConfiguration,
                       TAMSIL_FIELD(log_level, text::kLoggerConfigurationLogLevel),
                       TAMSIL_FIELD(max_log_wait_ms, text::kLoggerConfigurationMaxLogWaitMs));

// Reaching this struct also brings in the types of its four fields, as the type collector descends
// into structure members.
TAMSIL_DESCRIBE_STRUCT(LogMessage, kCommonNamespace, text::kLogMessage,
                       TAMSIL_FIELD(level, text::kLogMessageLevel),
                       TAMSIL_FIELD(message, text::kLogMessageMessage),
                       TAMSIL_FIELD(file, text::kLogMessageFile),
                       TAMSIL_FIELD(line, text::kLogMessageLine));

// A function type carries no parameter names, so the row supplies msg. The collector follows a
// callback into its signature, result first and then the parameter.
TAMSIL_DESCRIBE_CALLBACK(LogCallback, "msg");

// Slice rows name just the type, with no namespace, text or fields. The member types are still
// collected when a function reaches the slice.
TAMSIL_DESCRIBE_SLICE(Sliceu8);
TAMSIL_DESCRIBE_SLICE(Sliceu32);
TAMSIL_DESCRIBE_SLICE(Sliceu64);
TAMSIL_DESCRIBE_SLICE(Slicei32);
TAMSIL_DESCRIBE_SLICE(Slicei64);
TAMSIL_DESCRIBE_SLICE(SliceVector3f32);
// The mutable slice goes through the same macro as the read-only ones; nothing else in the row
// marks the difference.
TAMSIL_DESCRIBE_SLICE(SliceMuti64);
TAMSIL_DESCRIBE_OPTION(Optionu32);

}  // namespace tamsil::describe
