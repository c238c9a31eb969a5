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
 * - The library never converts units. Positions and sizes are in one unit of
 *   the caller's choice (metres are usual), used alike in every record; a
 *   field whose name carries a unit (distance_m, left_mm) is in that unit.
 *
 * Threads: the library starts no threads and takes no lock of its own except
 * the one of the log queue. Different handles may be used on different
 * threads at once; one handle must not be used by two threads at once, and
 * world_view_scrub_to uses its reader as well as its view. init_logging and
 * process_log_messages may be called from any thread at any time. Callbacks
 * run on the thread of the call that makes them.
 *
 * Memory: a file or callback recorder holds its samples until it writes them
 * (see world_writer_flush); a socket recorder also keeps what it has sent,
 * up to 512 MiB, for clients that connect later; a reader keeps every sample
 * it has read until it is destroyed; the log queue keeps every record until
 * process_log_messages drains it, so drain it regularly.
 */
#ifndef TAMSIL_H
#define TAMSIL_H

#include <stddef.h>
#include <stdint.h>

/* TAMSIL_API marks the functions of the interface. On Windows a program that
 * uses tamsil.dll imports them (__declspec(dllimport)); the DLL's own build
 * defines TAMSIL_BUILDING_DLL to export them, and a program that links the
 * library statically defines TAMSIL_STATIC, which drops both. Elsewhere they
 * are the shared library's visible symbols. */
#if defined(_WIN32)
#if defined(TAMSIL_STATIC)
#define TAMSIL_API
#elif defined(TAMSIL_BUILDING_DLL)
#define TAMSIL_API __declspec(dllexport)
#else
#define TAMSIL_API __declspec(dllimport)
#endif
#elif defined(__GNUC__) || defined(__clang__)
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
/* Slices and optional values                                               */
/* ------------------------------------------------------------------------ */

/* A slice is a pointer and an element count, passed by value. A slice the
 * caller passes in is read during the call only; a null data pointer makes it
 * empty whatever len says. A slice the library returns points into memory of
 * the handle it came from, valid until the next call on that handle. */
#define TAMSIL_SLICE(name, type) \
  typedef struct name {          \
    const type* data;            \
    uint64_t len;                \
  } name
/* A slice through which the library writes into the caller's memory. */
#define TAMSIL_SLICE_MUT(name, type) \
  typedef struct name {              \
    type* data;                      \
    uint64_t len;                    \
  } name
/* An optional value: the value, then a presence byte (1 present, 0 absent;
 * when absent the value holds its type's default). */
#define TAMSIL_OPTION(name, type) \
  typedef struct name {           \
    type t;                       \
    uint8_t is_some;              \
  } name

TAMSIL_SLICE(Sliceu8, uint8_t);
TAMSIL_SLICE(Sliceu32, uint32_t);
TAMSIL_SLICE(Sliceu64, uint64_t);
TAMSIL_SLICE(Slicei32, int32_t);
TAMSIL_SLICE(Slicei64, int64_t);
TAMSIL_SLICE(SliceVector3f32, Vector3f32);
TAMSIL_SLICE_MUT(SliceMuti64, int64_t);
TAMSIL_OPTION(Optionu32, uint32_t);

/* ------------------------------------------------------------------------ */
/* Tracks, selectors and recording information                              */
/* ------------------------------------------------------------------------ */

/* The handle of one track inside a recording, valid only for the recording
 * or query session that produced it. Read as a little-endian u64 it is
 * id << 32 | _unused2 << 24 | _unused1 << 16 | size_of. */
typedef struct TrackHandle {
  uint16_t size_of; /* byte length of one element */
  uint8_t _unused1; /* flags for later use, 0 */
  uint8_t _unused2; /* flags for later use, 0 */
  uint32_t id;      /* number of the track within its recording */
} TrackHandle;

/* The bit representation of a track's elements. */
TAMSIL_ENUM(WellKnownType){
    WellKnownType_Unknown = 0,
    WellKnownType_F32 = 1,
};

/* A caller's description of a generic track: class and property names of at
 * most 32 bytes each (NUL-terminated), entity, user and element length. */
typedef struct Descriptor {
  const char* cls;
  const char* prop;
  uint64_t entity_id;
  uint64_t user;
  uint16_t len;
  WellKnownType well_known_type;
} Descriptor;

typedef struct WellKnownTypedTrack {
  TrackHandle track_handle;
  WellKnownType track_type;
} WellKnownTypedTrack;

typedef struct TrackedWellKnownInfo {
  const char* cls;
  const char* prop;
  uint64_t entity;
  uint64_t user;
} TrackedWellKnownInfo;

/* The well-known tracks a recording can contain. */
TAMSIL_ENUM(TrackedData){
    TrackedData_CameraPose = 0,
    TrackedData_StereoViews = 1,
    TrackedData_StereoProjections = 2,
    TrackedData_FrameNumber = 3,
    TrackedData_GazeDeviceTime = 4,
    TrackedData_GazeCombined = 5,
    TrackedData_GazeBinocular = 6,
    TrackedData_GazeConvergenceDistance = 7,
    TrackedData_GazePositionGuide = 8,
    TrackedData_GazePupilSize = 9,
    TrackedData_GazeBlinkState = 10,
    TrackedData_GazeEntrancePupil = 11,
    TrackedData_Objects = 12,
    TrackedData_Meshes = 13,
    TrackedData_Colliders = 14,
    TrackedData_Images = 15,
    TrackedData_Gizmos = 16,
    TrackedData_Videos = 17,
    TrackedData_ControllerPose = 18,
    TrackedData_ControllerButtons = 19,
};

/* The time span of a recording, in microseconds. Every i64 is a valid time;
 * the duration (last - first) saturates at INT64_MAX, so a recording from
 * INT64_MIN to INT64_MAX reports INT64_MAX. */
typedef struct RecordingInformation {
  int64_t duration;
  int64_t first;
  int64_t last;
} RecordingInformation;

/* A user and the time stamp of an event (microseconds). */
typedef struct UserAtTime {
  uint64_t user_id;
  int64_t time;
} UserAtTime;

/* A user and an inclusive time range (microseconds). */
typedef struct UserInTimeRange {
  uint64_t user_id;
  int64_t first_inclusive;
  int64_t last_inclusive;
} UserInTimeRange;

/* ------------------------------------------------------------------------ */
/* Gaze records (in the eye tracker's local space)                          */
/* ------------------------------------------------------------------------ */

/* Rays and positions of the gaze records are in the headset's own space: the
 * eye tracker's local space, whose origin is the reference point between the
 * eyes, which CameraPose.camera_to_world_matrix places in the world. The
 * reader returns them as recorded; world_view_gaze_binocular with
 * CoordinateSystem_World carries them into world space by that matrix. */

typedef struct EyeTrackerDeviceTimestamp {
  uint64_t time_stamp;
} EyeTrackerDeviceTimestamp;

typedef struct ConvergenceDistance {
  float distance_m;
} ConvergenceDistance;

typedef struct CombinedGaze {
  Rayf32 gaze;
} CombinedGaze;

typedef struct BinocularGaze {
  Rayf32 left;
  Rayf32 right;
} BinocularGaze;

typedef struct PositionGuide {
  Point2f32 left;
  Point2f32 right;
} PositionGuide;

typedef struct PupilSizeAbsolute {
  float left_mm;
  float right_mm;
} PupilSizeAbsolute;

TAMSIL_ENUM(BlinkStatePerEye){
    BlinkStatePerEye_Invalid = 0,
    BlinkStatePerEye_Open = 1,
    BlinkStatePerEye_Close = 2,
};

typedef struct BlinkState {
  BlinkStatePerEye left;
  BlinkStatePerEye right;
} BlinkState;

typedef struct EntrancePupilData {
  Vector3f32 left;
  Vector3f32 right;
} EntrancePupilData;

/* ------------------------------------------------------------------------ */
/* Scene records                                                            */
/* ------------------------------------------------------------------------ */

/* Local-to-world transform of the camera between both eyes (the head). Its
 * local space is left-handed, and its z axis points forward, away from the
 * user: the camera looks along +z. */
typedef struct CameraPose {
  Matrix4f32 camera_to_world_matrix;
} CameraPose;

/* World-to-camera (view) matrix of each eye. */
typedef struct StereoViews {
  Matrix4f32 left;
  Matrix4f32 right;
} StereoViews;

/* Projection of each eye, OpenGL convention. */
typedef struct StereoProjections {
  Matrix4f32 left;
  Matrix4f32 right;
} StereoProjections;

typedef struct EntityFrameTransform {
  Matrix4f32 local_to_world_matrix;
} EntityFrameTransform;

typedef struct ObjectPose {
  uint64_t object_id;
  EntityFrameTransform frame_transform;
} ObjectPose;

typedef struct ObjectMesh {
  uint64_t object_id;
  uint64_t mesh_id;
} ObjectMesh;

typedef struct InstanceLifetime {
  uint64_t instance_id;
  uint8_t enabled; /* boolean */
} InstanceLifetime;

/* label_len: ignored when storing; on reading, the label's length including
 * its terminating NUL. */
typedef struct EntityLabelID {
  uint64_t entity;
  uint32_t label_len;
} EntityLabelID;

typedef struct EntityLabel {
  EntityLabelID meta;
  const char* label; /* NUL-terminated; the bytes as stored, unchecked (UTF-8 round-trips) */
} EntityLabel;

TAMSIL_ENUM(ColliderType){
    ColliderType_Physical = 1,
    ColliderType_Trigger = 2,
};

/* There is no shape type 4. */
TAMSIL_ENUM(ShapeType){
    ShapeType_Point = 1, ShapeType_Line = 2, ShapeType_Triangle = 3,
    ShapeType_AABB = 5, ShapeType_Sphere = 6,
};

/* A geometry of up to three points, read by shape_type: a point; a line from
 * points[0] to points[1]; a triangle's corners; an AABB with its centre at
 * points[0] and its full extent along x, y and z in points[1]; a sphere with
 * its centre at points[0], whose radius the gaze hit test takes from
 * points[1].x. The points are in the local space of the collider or gizmo
 * that carries the shape, so its pose places the box (rotated and scaled
 * with it) and the sphere in the world: an "AABB" is aligned with its
 * collider's axes, not the world's. Only boxes and spheres can be hit by
 * world_view_looked_at. */
typedef struct Shape {
  ShapeType shape_type;
  Point3f32 points[3];
} Shape;

/* A collider's geometry, and the object it belongs to: object_id is how a
 * collider id that world_view_looked_at returns leads to an object (and to
 * the entity label recorded for that object's id). */
typedef struct ColliderShape {
  uint64_t collider_id;
  uint64_t object_id;
  ColliderType collider_type;
  Shape shape;
} ColliderShape;

typedef struct ColliderPose {
  uint64_t collider_id;
  EntityFrameTransform frame_transform;
} ColliderPose;

typedef struct ColorRGB {
  uint8_t r;
  uint8_t g;
  uint8_t b;
} ColorRGB;

typedef struct Gizmo3D {
  uint64_t gizmo_id;
  Shape simple_geometry;
  EntityFrameTransform frame_transform;
  ColorRGB color;
} Gizmo3D;

/* ------------------------------------------------------------------------ */
/* Controllers, meshes, images and video                                    */
/* ------------------------------------------------------------------------ */

TAMSIL_ENUM(XRInputDevice){
    XRInputDevice_Unknown = 0, XRInputDevice_Left = 1, XRInputDevice_Right = 2,
    XRInputDevice_Gamepad = 3, XRInputDevice_Other = 4,
};

/* Button states following Unity's XR Input; every button is a boolean byte. */
typedef struct ControllerButtonState {
  XRInputDevice device;
  uint8_t primary_button;
  uint8_t primary_touch;
  uint8_t primary_2d_axis_click;
  uint8_t primary_2d_axis_touch;
  uint8_t secondary_button;
  uint8_t secondary_touch;
  uint8_t secondary_2d_axis_click;
  uint8_t secondary_2d_axis_touch;
  uint8_t trigger_button;
  uint8_t grip_button;
  uint8_t menu_button;
} ControllerButtonState;

typedef struct ControllerPose {
  XRInputDevice device;
  EntityFrameTransform transform;
} ControllerPose;

typedef struct Mesh {
  uint64_t mesh_id;
  SliceVector3f32 vertices;
  Slicei32 indices;
} Mesh;

TAMSIL_ENUM(ImageFormat){
    ImageFormat_Unknown = 0,
    ImageFormat_RawMonochromeU8 = 1, /* 8 bits per pixel, row major, 0 black */
};

typedef struct FrameDimension {
  uint32_t width;
  uint32_t height;
} FrameDimension;

typedef struct ImageDescriptor {
  uint8_t track;
  ImageFormat format;
  FrameDimension dimensions;
  uint32_t image_data_length;
} ImageDescriptor;

typedef struct ImageData {
  ImageDescriptor descriptor;
  Sliceu8 data;
} ImageData;

TAMSIL_ENUM(VideoFormat){
    VideoFormat_Unknown = 0,
    VideoFormat_CommonVideoH264v1 = 1,
};

TAMSIL_ENUM(VideoTrack){
    VideoTrack_Unknown = 0,
    VideoTrack_RenderedGame = 1,
};

TAMSIL_ENUM(FrameType){
    FrameType_Unknown = 0,
    FrameType_Init = 1,
    FrameType_KeyFrame = 2,
    FrameType_DependsOnPrior = 3,
};

/* rendered_time: microseconds of the game engine when the frame was taken;
 * the frame is stored, and found by the video queries, at this time.
 * depends_on: for a DependsOnPrior frame, the frame_id of its track's latest
 * KeyFrame or Init (not of the previous frame); is_some 0 for the others. */
typedef struct FrameMeta {
  FrameType frame_type;
  uint32_t frame_id;
  Optionu32 depends_on;
  int64_t rendered_time;
} FrameMeta;

typedef struct VideoFrameDescriptor {
  VideoTrack track;
  VideoFormat format;
  FrameDimension dimensions;
  FrameMeta common_meta;
} VideoFrameDescriptor;

typedef struct VideoFrame {
  VideoFrameDescriptor meta;
  Sliceu8 data;
} VideoFrame;

/* ------------------------------------------------------------------------ */
/* Query results                                                            */
/* ------------------------------------------------------------------------ */

TAMSIL_SLICE(SliceTrackedData, TrackedData);
TAMSIL_SLICE(SliceWellKnownTypedTrack, WellKnownTypedTrack);
TAMSIL_SLICE(SliceTrackedWellKnownInfo, TrackedWellKnownInfo);
TAMSIL_SLICE(SliceMesh, Mesh);
TAMSIL_SLICE(SliceEntityLabel, EntityLabel);
TAMSIL_SLICE(SliceInstanceLifetime, InstanceLifetime);
TAMSIL_SLICE(SliceObjectPose, ObjectPose);
TAMSIL_SLICE(SliceObjectMesh, ObjectMesh);
TAMSIL_SLICE(SliceCameraPose, CameraPose);
TAMSIL_SLICE(SliceStereoProjections, StereoProjections);
TAMSIL_SLICE(SliceStereoViews, StereoViews);
TAMSIL_SLICE(SliceColliderShape, ColliderShape);
TAMSIL_SLICE(SliceColliderPose, ColliderPose);
TAMSIL_SLICE(SliceGizmo3D, Gizmo3D);
TAMSIL_SLICE(SliceImageData, ImageData);
TAMSIL_SLICE(SliceControllerButtonState, ControllerButtonState);
TAMSIL_SLICE(SliceControllerPose, ControllerPose);
TAMSIL_SLICE(SliceVideoFrame, VideoFrame);

/* One sample and its time stamp (microseconds). */
#define TAMSIL_TIME_VALUE(name, type) \
  typedef struct name {               \
    int64_t time;                     \
    type value;                       \
  } name

TAMSIL_TIME_VALUE(TimeValueCombinedGaze, CombinedGaze);
TAMSIL_TIME_VALUE(TimeValueBinocularGaze, BinocularGaze);
TAMSIL_TIME_VALUE(TimeValueEyeTrackerDeviceTimestamp, EyeTrackerDeviceTimestamp);
TAMSIL_TIME_VALUE(TimeValueConvergenceDistance, ConvergenceDistance);
TAMSIL_TIME_VALUE(TimeValuePositionGuide, PositionGuide);
TAMSIL_TIME_VALUE(TimeValuePupilSizeAbsolute, PupilSizeAbsolute);
TAMSIL_TIME_VALUE(TimeValueBlinkState, BlinkState);
TAMSIL_TIME_VALUE(TimeValueEntrancePupilData, EntrancePupilData);

TAMSIL_OPTION(OptionBinocularGaze, BinocularGaze);
TAMSIL_OPTION(OptionPupilSizeAbsolute, PupilSizeAbsolute);
TAMSIL_OPTION(OptionConvergenceDistance, ConvergenceDistance);
TAMSIL_OPTION(OptionEntrancePupilData, EntrancePupilData);
TAMSIL_OPTION(OptionTimeValueCombinedGaze, TimeValueCombinedGaze);
TAMSIL_OPTION(OptionTimeValueBinocularGaze, TimeValueBinocularGaze);
TAMSIL_OPTION(OptionTimeValueEyeTrackerDeviceTimestamp, TimeValueEyeTrackerDeviceTimestamp);
TAMSIL_OPTION(OptionTimeValueConvergenceDistance, TimeValueConvergenceDistance);
TAMSIL_OPTION(OptionTimeValuePositionGuide, TimeValuePositionGuide);
TAMSIL_OPTION(OptionTimeValuePupilSizeAbsolute, TimeValuePupilSizeAbsolute);
TAMSIL_OPTION(OptionTimeValueBlinkState, TimeValueBlinkState);
TAMSIL_OPTION(OptionTimeValueEntrancePupilData, TimeValueEntrancePupilData);
/* An absent descriptor holds frame_type Init and zeros elsewhere. */
TAMSIL_OPTION(OptionVideoFrameDescriptor, VideoFrameDescriptor);
TAMSIL_OPTION(OptionVideoFrame, VideoFrame);

/* A series: times[i] is the time stamp of values[i]; both have one length. */
#define TAMSIL_TIMES_VALUES(name, values_slice) \
  typedef struct name {                         \
    Slicei64 times;                             \
    values_slice values;                        \
  } name

TAMSIL_TIMES_VALUES(TimesValuesInstanceLifetime, SliceInstanceLifetime);
TAMSIL_TIMES_VALUES(TimesValuesObjectPose, SliceObjectPose);
TAMSIL_TIMES_VALUES(TimesValuesObjectMesh, SliceObjectMesh);
TAMSIL_TIMES_VALUES(TimesValuesu32, Sliceu32);
TAMSIL_TIMES_VALUES(TimesValuesCameraPose, SliceCameraPose);
TAMSIL_TIMES_VALUES(TimesValuesStereoProjections, SliceStereoProjections);
TAMSIL_TIMES_VALUES(TimesValuesStereoViews, SliceStereoViews);
TAMSIL_TIMES_VALUES(TimesValuesColliderShape, SliceColliderShape);
TAMSIL_TIMES_VALUES(TimesValuesColliderPose, SliceColliderPose);
TAMSIL_TIMES_VALUES(TimesValuesGizmo3D, SliceGizmo3D);

/* ------------------------------------------------------------------------ */
/* View selectors, connection state, handles and callbacks                  */
/* ------------------------------------------------------------------------ */

TAMSIL_ENUM(LookedAtWith){
    LookedAtWith_LeftEye = 0,
    LookedAtWith_RightEye = 1,
    LookedAtWith_EitherEye = 2,
    LookedAtWith_BothEyes = 3,
};

TAMSIL_ENUM(CoordinateSystem){
    CoordinateSystem_World = 0,
    CoordinateSystem_Head = 1,
};

/* Whether a connection's stream headers have arrived. */
TAMSIL_ENUM(ConnectionReadyState){
    ConnectionReadyState_NotReady = 0,
    ConnectionReadyState_HeadersReady = 1,
};

/* One recording source (a file, stacked files or a TCP endpoint). */
typedef struct WorldConnector WorldConnector;
/* A reader over a recording source. */
typedef struct WorldReader WorldReader;
/* The view of one user's recorded world at a chosen moment. */
typedef struct WorldView WorldView;
/* A recorder writing to a file, a callback or one TCP client. */
typedef struct WorldWriter WorldWriter;
/* A list of recording paths stacked into one recording. */
typedef struct MultipleFiles MultipleFiles;

/* Receives reader errors, with the user data given at registration. */
typedef void (*ErrorCallback)(Error error, void* user_data);
/* Receives every write of a callback writer's stream, in order; the bytes
 * are valid during the call only. */
typedef void (*DataCallback)(Sliceu8 data);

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

/* A hash of the whole description of this interface: every function with its
 * parameters, result and documentation, and every type they reach. A binding
 * generated from the same description holds the same value and can compare it
 * with this one when it loads the library. Every call returns the same value;
 * 0 means that the value could not be computed. */
typedef uint64_t GuardValue;
TAMSIL_API GuardValue api_guard(void) TAMSIL_NOEXCEPT;

/* The value api_guard() returns for the interface this header declares: a
 * binding written by hand from this header compares the two when it loads
 * the library. */
#define TAMSIL_API_GUARD UINT64_C(0x909f1bce0ac5b75f)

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

/* ------------------------------------------------------------------------ */
/* Writer                                                                   */
/* ------------------------------------------------------------------------ */

/* Creates a recorder from a URI. A URI without ':' or with a '/' or '\' is a
 * path: the file is created (or truncated; a FIFO is refused at once, with
 * the error that world_connector_from_file gives for it) and samples are
 * written when world_writer_flush or world_writer_destroy is called, or once
 * one track has gathered 8 MiB. A file name that holds a ':' (such as an ISO time stamp)
 * is therefore taken as a socket address unless it has a '/' or '\': write
 * it as ./2024-05-01T10:00.tamsil. Any other URI is a socket address to
 * listen on (an IPv4 address and port such as 127.0.0.1:6677, or a bracketed
 * IPv6 address and port; host names are not resolved): the recorder serves
 * one TCP client at a time, which receives the stream from its first byte
 * (once more than 512 MiB were written, the recorder drops its oldest
 * records, and a client that connects later gets the header, every track
 * description, the scene state, that is the latest sample of every track
 * whose samples were dropped with its payloads (labels, collider shapes,
 * meshes, images, the poses of objects that stopped moving, each video
 * track's Init packet; at most 64 MiB, the oldest going first), and the
 * records kept, about the last 512 MiB), and writes what is pending on every
 * world_writer_handle_io. A client that connects while another one reads
 * takes the stream over (the earlier one's connection is closed); a client
 * more than about 512 MiB behind is disconnected, with a Warn line, and may
 * connect again.
 * Port 0 asks the system for a free port; the recorder then logs the port
 * it listens on, at Info: "Listening on 127.0.0.1:54321, the port the system
 * chose for port 0". */
TAMSIL_API Error world_writer_from_uri(WorldWriter** context, const char* uri) TAMSIL_NOEXCEPT;

/* Creates a recorder that hands every write of its stream to callback, on the
 * calling thread, before the storing or flushing call returns. The stream
 * header reaches it as four calls of 4 bytes before this function returns.
 * The callback is called until world_writer_destroy returns (which writes the
 * last records through it), so it must stay valid that long: a binding keeps
 * its delegate or ctypes function object alive until then. */
TAMSIL_API Error world_writer_from_callback(WorldWriter** context, DataCallback callback)
    TAMSIL_NOEXCEPT;

/* Writes what the recorder's profile says is due: for a socket recorder every
 * pending sample, for a file or callback recorder the tracks that have
 * gathered 8 MiB. Call it regularly, such as once per frame. A socket
 * recorder also accepts a waiting client here and sends it what it has not
 * received yet, whether or not there is anything new; it never waits. */
TAMSIL_API Error world_writer_handle_io(WorldWriter* context) TAMSIL_NOEXCEPT;

/* Writes every pending sample and flushes the sink.
 * Until then a file or callback recorder keeps the samples in memory: a
 * crash loses everything not flushed, and memory grows with the session.
 * Flushing once a second bounds both, for a stream about 6% larger (measured
 * on 2 users at 90 Hz with 20 moving objects and a video: 8.7 MB for 60 s
 * without flushing, 9.2 MB with; after 10 minutes 447 MB held without
 * flushing, 1 MB with). Payloads (labels, images, meshes, video packets)
 * are written at once whatever the flushing. A socket recorder waits at most
 * about 1000 ms in all for its client; what a slow client has not received
 * by then stays queued for it, in order, and a Warn line says how many bytes
 * are waiting. */
TAMSIL_API Error world_writer_flush(WorldWriter* context) TAMSIL_NOEXCEPT;

/* The storing functions: one sample, or one sample per slice element in
 * order, of user.user_id at user.time. A slice with a null data pointer is
 * empty.
 * Time stamps must not go back on a track: a track is one record kind of one
 * user, and of one entity for the kinds that carry an id (an object, collider,
 * gizmo, instance, mesh, entity label, image track or controller). A sample
 * (or generic time, video frame or payload) earlier than the latest time
 * already stored on its track, flushed or not, is refused: the call returns
 * Error, logs "Time stamp T is earlier than L, the latest time already stored
 * on this track", and stores nothing (of a slice, the elements before the
 * refused one stay stored). An equal time is stored; the queries then answer
 * with the sample stored later. */
TAMSIL_API Error world_writer_frame_number(WorldWriter* context, UserAtTime user,
                                           const uint32_t* data) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_headset_camera(WorldWriter* context, UserAtTime user,
                                             const CameraPose* data) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_headset_views(WorldWriter* context, UserAtTime user,
                                            const StereoViews* data) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_headset_projections(WorldWriter* context, UserAtTime user,
                                                  const StereoProjections* data) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_gaze_combined(WorldWriter* context, UserAtTime user,
                                            const CombinedGaze* data) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_gaze_binocular(WorldWriter* context, UserAtTime user,
                                             const BinocularGaze* data) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_gaze_eye_tracker_device_time(WorldWriter* context, UserAtTime user,
                                                           const EyeTrackerDeviceTimestamp* data)
    TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_gaze_convergence_distance(WorldWriter* context, UserAtTime user,
                                                        const ConvergenceDistance* data)
    TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_gaze_position_guide(WorldWriter* context, UserAtTime user,
                                                  const PositionGuide* data) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_gaze_pupil_size_absolute(WorldWriter* context, UserAtTime user,
                                                       const PupilSizeAbsolute* data)
    TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_gaze_entrance_pupil(WorldWriter* context, UserAtTime user,
                                                  const EntrancePupilData* data) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_instance_lifetime(WorldWriter* context, UserAtTime user,
                                                SliceInstanceLifetime slice) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_object_poses(WorldWriter* context, UserAtTime user,
                                           SliceObjectPose slice) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_object_meshes(WorldWriter* context, UserAtTime user,
                                            SliceObjectMesh slice) TAMSIL_NOEXCEPT;
/* Stores the vertices and indices of mesh at once. By convention only the
 * first mesh stored per object is shown by viewers. */
TAMSIL_API Error world_writer_mesh_data(WorldWriter* context, UserAtTime user, uint64_t mesh,
                                        SliceVector3f32 vertices, Slicei32 indices)
    TAMSIL_NOEXCEPT;
/* Stores the label of entity.entity (entity.label_len is not used: the label
 * is the bytes up to and including the NUL), written at once. The bytes are
 * stored as they are, not checked as UTF-8 (unlike the interface's other
 * strings): UTF-8 text, or any other bytes without a NUL, reads back the same. */
TAMSIL_API Error world_writer_entity_label(WorldWriter* context, UserAtTime user,
                                           EntityLabelID entity, const char* label)
    TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_collider_geometries(WorldWriter* context, UserAtTime user,
                                                  SliceColliderShape slice) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_collider_poses(WorldWriter* context, UserAtTime user,
                                             SliceColliderPose slice) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_gizmos_3d(WorldWriter* context, UserAtTime user,
                                        SliceGizmo3D slice) TAMSIL_NOEXCEPT;
/* Stores an image and its bytes, written at once. */
TAMSIL_API Error world_writer_image(WorldWriter* context, UserAtTime user,
                                    const ImageDescriptor* image, Sliceu8 data) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_controller_button_state(WorldWriter* context, UserAtTime user,
                                                      SliceControllerButtonState slice)
    TAMSIL_NOEXCEPT;
TAMSIL_API Error world_writer_controller_poses(WorldWriter* context, UserAtTime user,
                                               SliceControllerPose slice) TAMSIL_NOEXCEPT;
/* Stores one encoded video frame of user_id at
 * frame_data->common_meta.rendered_time; its packet is written at once. A
 * track's first frame must be its Init (the codec's initialisation packet,
 * which is not a frame: the frame queries never return it, and
 * world_reader_video_frame_init_packet does); a second Init is refused. A
 * DependsOnPrior frame must name in depends_on the latest KeyFrame or Init
 * of its track, else the Error "Index N not found in our map." (or "Missing
 * depends-on." without one). */
TAMSIL_API Error world_writer_video_frame(WorldWriter* context, uint64_t user_id,
                                          const VideoFrameDescriptor* frame_data, Sliceu8 data)
    TAMSIL_NOEXCEPT;

/* Registers a new track of caller-defined samples of request.len bytes each
 * and writes its handle to handle. Every call registers a new track. */
TAMSIL_API Error world_writer_generic_descriptor(WorldWriter* context, Descriptor request,
                                                 TrackHandle* handle) TAMSIL_NOEXCEPT;

/* Stores one sample of handle's track per element of times: data holds
 * times.len samples of the track's element size, back to back. All or
 * nothing: the times must not decrease, nor start before the track's latest
 * one. */
TAMSIL_API Error world_writer_generic_data(WorldWriter* context, TrackHandle handle,
                                           Slicei64 times, const void* data) TAMSIL_NOEXCEPT;

/* Writes what is pending and the end of the stream, closes the sink, frees the
 * recorder and nulls *context. Returns Error (with the cause in the log) when
 * that final writing failed; the recorder is freed all the same. */
TAMSIL_API Error world_writer_destroy(WorldWriter** context) TAMSIL_NOEXCEPT;

/* ------------------------------------------------------------------------ */
/* Reader                                                                   */
/* ------------------------------------------------------------------------ */

/* Creates a reader over the connector's recording source; the connector is
 * left empty and must still be destroyed. Nothing is read yet. */
TAMSIL_API Error world_reader_from_connector(WorldReader** context, WorldConnector* connector)
    TAMSIL_NOEXCEPT;

/* Reads every complete record that is available now. Data decoded before a
 * failure stays available. A record or sample that is damaged (its framing
 * intact, its contents not decodable) is skipped and reported once, through
 * the log (with its offset and what was wrong) and the error callback, and
 * reading goes on behind it; the call then returns Error.
 * From a file (or stacked files) the first call reads the file to the end it
 * has then; later calls read nothing, also when the file has grown since: to
 * follow a recording while it is made, read it over TCP from a socket
 * recorder. Over TCP each call reads what has arrived since the last one. */
TAMSIL_API Error world_reader_read_incremental(WorldReader* context) TAMSIL_NOEXCEPT;

/* Sets the function that the queries and world_reader_read_incremental call,
 * with error_ctx, when they fail or skip damaged data (the cause is in the
 * log). Replaces the one set before; a null function removes it.
 * The callback runs in the middle of the call that reports: while it runs,
 * the reader refuses every other call on it, except
 * world_reader_recording_information and world_reader_set_error_callback.
 * A refused query returns its empty result, a refused function returns
 * Error (world_reader_destroy too, leaving the reader alive), and a world
 * view cannot borrow the reader (world_view_scrub_to returns Error); each
 * refusal is logged. The interrupted call then finishes with its results
 * intact. */
TAMSIL_API void world_reader_set_error_callback(WorldReader* context, ErrorCallback error_callback,
                                                void* error_ctx) TAMSIL_NOEXCEPT;

/* Results returned by pointer (slices, strings and the arrays inside the
 * elements) stay valid until the next query on the same reader, except
 * world_reader_recording_information and world_reader_set_error_callback,
 * which keep them. The reason: every query (and world_reader_read_incremental)
 * builds its results in one scratch area of the reader, which it empties
 * first. A result read after the next query shows that query's data, or
 * memory already given back when the results were large: copy what you
 * keep. */

TAMSIL_API SliceTrackedData world_reader_tracked_data(WorldReader* context, uint64_t user)
    TAMSIL_NOEXCEPT;
TAMSIL_API SliceWellKnownTypedTrack world_reader_tracked_well_knowns(WorldReader* context,
                                                                    uint64_t user) TAMSIL_NOEXCEPT;
TAMSIL_API SliceTrackedWellKnownInfo world_reader_tracked_well_knowns_info(WorldReader* context,
                                                                          TrackHandle handle,
                                                                          uint64_t user)
    TAMSIL_NOEXCEPT;
TAMSIL_API Sliceu64 world_reader_list_users(WorldReader* context) TAMSIL_NOEXCEPT;
TAMSIL_API SliceMesh world_reader_latest_meshes_for(WorldReader* context, UserInTimeRange meta)
    TAMSIL_NOEXCEPT;
TAMSIL_API SliceEntityLabel world_reader_latest_entity_labels_for(WorldReader* context,
                                                                 UserInTimeRange meta)
    TAMSIL_NOEXCEPT;

/* The latest sample of each of the user's tracks of one record kind within
 * the inclusive range, in no defined order. */
TAMSIL_API TimesValuesInstanceLifetime world_reader_latest_instance_lifetime_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API TimesValuesObjectPose world_reader_latest_object_poses_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API TimesValuesObjectMesh world_reader_latest_object_meshes_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API TimesValuesu32 world_reader_latest_frame_numbers_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API TimesValuesCameraPose world_reader_latest_headset_camera_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API TimesValuesStereoProjections world_reader_latest_headset_projections_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API TimesValuesStereoViews world_reader_latest_headset_views_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API OptionTimeValueCombinedGaze world_reader_latest_gaze_combined_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API OptionTimeValueBinocularGaze world_reader_latest_gaze_binocular_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API OptionTimeValueEyeTrackerDeviceTimestamp world_reader_latest_gaze_device_time_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API OptionTimeValueConvergenceDistance world_reader_latest_gaze_convergence_distance_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API OptionTimeValuePositionGuide world_reader_latest_gaze_position_guide_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API OptionTimeValuePupilSizeAbsolute world_reader_latest_gaze_pupil_size_abs_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API OptionTimeValueBlinkState world_reader_latest_gaze_blink_state_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API OptionTimeValueEntrancePupilData world_reader_latest_gaze_entrance_pupil_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API TimesValuesColliderShape world_reader_latest_collider_geometries_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API TimesValuesColliderPose world_reader_latest_collider_poses_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API TimesValuesGizmo3D world_reader_latest_gizmos_3d_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API SliceControllerButtonState world_reader_latest_controller_button_states_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;
TAMSIL_API SliceControllerPose world_reader_latest_controller_poses_for(WorldReader* context,
    UserInTimeRange meta) TAMSIL_NOEXCEPT;

TAMSIL_API SliceImageData world_reader_image(WorldReader* context, UserInTimeRange meta,
                                            uint8_t track) TAMSIL_NOEXCEPT;
TAMSIL_API OptionVideoFrameDescriptor world_reader_video_frames_meta(WorldReader* context,
                                                                    UserAtTime meta,
                                                                    VideoTrack track)
    TAMSIL_NOEXCEPT;
TAMSIL_API SliceVideoFrame world_reader_video_frames(WorldReader* context, UserAtTime meta,
                                                    VideoTrack track) TAMSIL_NOEXCEPT;
TAMSIL_API OptionVideoFrame world_reader_video_frame_single_only(WorldReader* context,
                                                                UserAtTime meta, VideoTrack track)
    TAMSIL_NOEXCEPT;
TAMSIL_API OptionVideoFrame world_reader_video_frame_init_packet(WorldReader* context,
                                                                uint64_t user_id,
                                                                VideoTrack track) TAMSIL_NOEXCEPT;

/* Generic tracks: find a track by its description, count its samples in a
 * range, and copy them (times.len samples at most; data holds times.len
 * elements of handle.size_of bytes). In a recording stacked from several
 * files (or with a companion file), the tracks that the files describe alike
 * (class, property, entity, user, element size and type) are one track: one
 * handle, listed once by world_reader_tracked_well_knowns, whose samples come
 * file by file in the files' order. The well-known tracks are found the same
 * way by their class and property, such as "video" and "frame" (entity 2 for
 * VideoTrack_RenderedGame, 1 otherwise; 40-byte elements), which gives the
 * times of every stored video frame.
 *
 * Bulk reads: these queries read a well-known channel's whole series in one
 * call (instead of one world_reader_latest_..._for call per moment). The
 * channels' class/property names, with the entity id of their tracks:
 * frame/number, headset/projections, headset/views, camera/pose,
 * gaze/binocular, gaze/combined, gaze/device_time,
 * gaze/convergence_distance, gaze/position_guide, gaze/pupil_size_abs,
 * gaze/blink_state, gaze/entrance_pupil (entity 0); instance/lifetime
 * (instance_id), object/pose and object/mesh (object_id), mesh/data
 * (mesh_id), collider/geometry and collider/pose (collider_id), gizmo/3d
 * (gizmo_id), image/frame (the image's track byte), entity/label (entity),
 * input/button_state and input/pose (the XRInputDevice value), video/init and
 * video/frame (as above). Their elements (handle.size_of bytes each) are the
 * stored form, not the C record: fields back to back, an enumeration as its
 * variant index, zeros up to the element size; docs/format.md gives each
 * layout with offsets and sizes. */
TAMSIL_API Error world_reader_generic_descriptor(WorldReader* context, const char* cls,
                                                 const char* prop, uint64_t id, uint64_t user,
                                                 TrackHandle* handle) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_reader_generic_count(WorldReader* context, TrackHandle handle,
                                            int64_t first_inclusive, int64_t last_inclusive,
                                            uint32_t* count) TAMSIL_NOEXCEPT;
TAMSIL_API Error world_reader_generic_data(WorldReader* context, TrackHandle handle,
                                           int64_t first_inclusive, int64_t last_inclusive,
                                           SliceMuti64 times, void* data) TAMSIL_NOEXCEPT;

TAMSIL_API RecordingInformation world_reader_recording_information(const WorldReader* context)
    TAMSIL_NOEXCEPT;
/* The time stamps of the user's samples of one kind, ascending, each once.
 * TrackedData_Videos gives none: list video frame times with the generic
 * queries above. */
TAMSIL_API Slicei64 world_reader_track_times(WorldReader* context, uint64_t user_id,
                                            TrackedData times) TAMSIL_NOEXCEPT;

/* Frees the reader with its recording source and nulls *context. */
TAMSIL_API Error world_reader_destroy(WorldReader** context) TAMSIL_NOEXCEPT;

/* ------------------------------------------------------------------------ */
/* World view                                                               */
/* ------------------------------------------------------------------------ */

/* Creates the view of one user's world. */
TAMSIL_API Error world_view_for_user(WorldView** context, uint64_t user) TAMSIL_NOEXCEPT;

/* Moves the view to time: it copies what the reader holds of the user at or
 * before that time. */
TAMSIL_API Error world_view_scrub_to(WorldView* context, WorldReader* reader, int64_t time)
    TAMSIL_NOEXCEPT;

/* The view's results stay valid until the next call on the view. */
TAMSIL_API SliceColliderPose world_view_collider_poses(WorldView* context) TAMSIL_NOEXCEPT;
TAMSIL_API SliceEntityLabel world_view_entity_labels(WorldView* context) TAMSIL_NOEXCEPT;
/* CoordinateSystem_Head: the rays as recorded, in the headset's space (see
 * the gaze records). CoordinateSystem_World: each ray carried into world
 * space by the camera pose shown (origin with w = 1, direction with w = 0,
 * not normalised); absent when the view shows no camera pose. */
TAMSIL_API OptionBinocularGaze world_view_gaze_binocular(WorldView* context,
                                                        CoordinateSystem system) TAMSIL_NOEXCEPT;
TAMSIL_API OptionPupilSizeAbsolute world_view_gaze_pupil_size(WorldView* context) TAMSIL_NOEXCEPT;
TAMSIL_API OptionConvergenceDistance world_view_gaze_convergence_distance(WorldView* context)
    TAMSIL_NOEXCEPT;
TAMSIL_API OptionEntrancePupilData world_view_gaze_entrance_pupil(WorldView* context)
    TAMSIL_NOEXCEPT;
TAMSIL_API Optionu32 world_view_frame_number(WorldView* context) TAMSIL_NOEXCEPT;

/* The ids of the colliders that the gaze rays of with_eye hit, each once, in
 * no defined order. The view holds a collider when both its pose and its
 * geometry were recorded up to the view's moment; each eye's world ray is
 * carried into the collider's space by the inverse of its pose and tested
 * against its box or sphere (a pose that cannot be inverted is skipped).
 * To name what was looked at: the collider's ColliderShape.object_id (from
 * world_reader_latest_collider_geometries_for) is its object, and the
 * object's label is the entity label recorded with that id (meta.entity of
 * world_view_entity_labels).
 * Only the binocular gaze (world_writer_gaze_binocular) is tested: in a
 * session that records only combined gaze nothing is hit, with no error and
 * no log line. */
TAMSIL_API Sliceu64 world_view_looked_at(WorldView* context, LookedAtWith with_eye)
    TAMSIL_NOEXCEPT;

/* Frees the view and nulls *context. */
TAMSIL_API Error world_view_destroy(WorldView** context) TAMSIL_NOEXCEPT;

/* ------------------------------------------------------------------------ */
/* Connectors and stacked files                                             */
/* ------------------------------------------------------------------------ */

/* Opens a recording file, such as /tmp/file.tamsil. When a companion file
 * lies beside it (the same path with the extension x, such as
 * /tmp/file.x), both are read as one recording. */
TAMSIL_API Error world_connector_from_file(WorldConnector** context, const char* uri)
    TAMSIL_NOEXCEPT;

/* Reads the files of sources, in the order they were added, as one
 * recording. The list is only read; it stays the caller's. */
TAMSIL_API Error world_connector_from_multiple_files(WorldConnector** context,
                                                     const MultipleFiles* sources)
    TAMSIL_NOEXCEPT;

/* Connects to a recorder's socket address, such as 127.0.0.1:6677 or
 * [::1]:6677. When mirror_copy is not null, every byte received is also
 * written to the file it names (created or truncated; a FIFO is refused at
 * once, as by world_writer_from_uri); a write to it that
 * fails is reported once by world_reader_read_incremental and tried again at
 * the next reads, so the file never has a hole and holds the stream once
 * writes succeed again.
 *
 * The end of the stream: when the recorder closes the connection (it was
 * destroyed, its process ended, or another client took the stream over),
 * world_reader_read_incremental goes on returning Ok with no new data, and
 * one line is logged at Info that begins "The stream from " followed by the
 * address and " has ended". A connection that is reset instead is the Error
 * of the read that finds it, with one line at Warn ("The stream from " ...
 * " was cut off"). Either line comes once; a caller that drains the log
 * (process_log_messages) tells a finished session from a pause by it.
 *
 * Connecting: this call starts a connection and returns Ok even when nothing
 * listens at the address yet; nothing runs in the background. Each later call
 * that looks at the stream (such as world_connector_connection_state and
 * world_reader_read_incremental) takes what has arrived without waiting.
 * While there is no connection (still connecting, refused or failed), such a
 * call makes a new one when more than 2 s have passed since the last attempt,
 * logging "Connecting again to " and the address at Info. Until the second
 * new attempt (at the earliest 4 s after this call) those calls return Ok
 * with nothing new; from then on, as long as there is no connection, they
 * fail with "Could not connect to destination.", and a new attempt is still
 * made every 2 s. Once a connection is made the stream is read as it
 * arrives. No new connection is made once the first byte has arrived: a
 * stream that breaks is not continued on another connection. */
TAMSIL_API Error world_connector_from_network(WorldConnector** context, const char* uri,
                                              const char* mirror_copy) TAMSIL_NOEXCEPT;

/* Whether the stream headers have arrived. */
TAMSIL_API Error world_connector_connection_state(WorldConnector* context,
                                                  ConnectionReadyState* ready_state)
    TAMSIL_NOEXCEPT;

/* The version of the data layer the recording was written with (build 0). */
TAMSIL_API Error world_connector_app_version(WorldConnector* context, Version* version)
    TAMSIL_NOEXCEPT;

/* The stream format version of the recording (build 0). */
TAMSIL_API Error world_connector_stream_version(WorldConnector* context, Version* version)
    TAMSIL_NOEXCEPT;

/* Ok when this library can read the recording: the same major versions of
 * the stream format and the data layer, in every stacked file. */
TAMSIL_API Error world_connector_check_compatible(WorldConnector* context) TAMSIL_NOEXCEPT;

/* Closes the connector's source, if it still has one, frees it and nulls
 * *context. */
TAMSIL_API Error world_connector_destroy(WorldConnector** context) TAMSIL_NOEXCEPT;

/* Creates an empty list of recording paths. */
TAMSIL_API Error multiple_files_new(MultipleFiles** context) TAMSIL_NOEXCEPT;

/* Appends a copy of source to the list; nothing checks the file. */
TAMSIL_API Error multiple_files_add_file(MultipleFiles* context, const char* source)
    TAMSIL_NOEXCEPT;

/* Frees the list and nulls *context. */
TAMSIL_API Error multiple_files_destroy(MultipleFiles** context) TAMSIL_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TAMSIL_H */
