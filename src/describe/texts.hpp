// Every documentation text of the C interface's type descriptions, in one
// place. One raw literal per documentation line, joined by "\n": a text with
// n line feeds is n+1 lines, and an empty literal between two line feeds is
// an empty line. The interface's own texts begin every non-empty line with
// one blank; the texts of the slice, mutable-slice and option templates begin
// with none.
//
// These texts are part of the interface: the API guard value that language
// bindings compare is computed over every character of them. Once released,
// a change of wording (a blank, a full stop, a typo) is an interface change.
#pragma once

#include <string_view>

// clang-format off
namespace tamsil::describe::text {

using Text = std::string_view;

// No documentation: zero lines, not one empty line.
inline constexpr Text kNone = "";

// ---------------------------------------------------------------------------
// Slice, mutable-slice and option templates (no leading blank)

inline constexpr Text kSlice = R"(A pointer to an array of data someone else owns which may not be modified.)";
// Differs from kSliceMutData in one word, just as kSlice and kSliceMut differ only in "may not be"
// and "may be". The read-only and the mutable template are worded as twins, so an edit to one
// usually needs the same edit in the other.
inline constexpr Text kSliceData = R"(Pointer to start of immutable data.)";
inline constexpr Text kSliceMut = R"(A pointer to an array of data someone else owns which may be modified.)";
inline constexpr Text kSliceMutData = R"(Pointer to start of mutable data.)";
// A count of elements, not of bytes: a slice over three 4-byte floats has the length 3, not 12.
inline constexpr Text kSliceLen = R"(Number of elements.)";
inline constexpr Text kOption = R"(Option type containing boolean flag and maybe valid data.)";
inline constexpr Text kOptionT = R"(Element that is maybe valid.)";
// Refers to the payload element by its name `t`, so this text has to follow if that element is
// renamed. It gives a meaning to `1` only and promises nothing about the payload for another
// value.
inline constexpr Text kOptionIsSome = R"(Byte where `1` means element `t` is valid.)";

// ---------------------------------------------------------------------------
// Math, version, logging and error types

inline constexpr Text kComponentX = R"( x component.)";
inline constexpr Text kComponentY = R"( y component.)";
inline constexpr Text kComponentZ = R"( z component.)";

inline constexpr Text kVector3f32 = R"( Vector in 3D space.)";
inline constexpr Text kPoint2f32 = R"( A point in 2D space.)";
inline constexpr Text kPoint3f32 = R"( A point in 3D space.)";
inline constexpr Text kQuaternionf32 = R"( A quaternion we use for vector operations.)";
inline constexpr Text kMatrix4f32 = R"( A 4x4 transformation matrix.)";
// Column major means that the four elements of the first column come first. Counted from 0, the
// element in row r and column c has the index 4 * c + r, so row 1, column 2 is element 9. Reading
// the array row by row gives the transposed matrix.
inline constexpr Text kMatrix4f32M = R"( Array member elements in column major order.)";
inline constexpr Text kRayf32 = R"( A ray with an origin and direction.)";
inline constexpr Text kRayf32Origin = R"( Origin of the ray.)";
// Makes no promise of unit length, so code that takes the direction for a unit vector relies on
// something this text does not state.
inline constexpr Text kRayf32Direction = R"( Direction of the ray.)";

// The example `2.0.1` is taken apart by the next three texts as major `2`, minor `0` and patch
// `1`. If the example changes, those three have to change with it; the build ID has no place in
// it.
inline constexpr Text kVersion = R"( Encodes a version number for our products, like `2.0.1`.)";
inline constexpr Text kVersionMajor = R"( Major component, e.g. `2`.)";
inline constexpr Text kVersionMinor = R"( Minor component, e.g. `0`.)";
inline constexpr Text kVersionPatch = R"( Patch component, e.g. `1`.)";
inline constexpr Text kVersionBuild = R"( Build ID.)";

inline constexpr Text kLogLevel = R"( Our log level.)";

inline constexpr Text kLoggerConfiguration = R"( Configures how logging should be handled.)";
inline constexpr Text kLoggerConfigurationLogLevel = R"( The minimal log level to log.)";
// The compiler joins adjacent literals into one string. The line feed stands in an ordinary
// literal, because inside a raw one it would be a backslash and an n. One line feed makes two
// lines; another after the last literal would add an empty third line.
inline constexpr Text kLoggerConfigurationMaxLogWaitMs =
    R"( If a logger is already present when logging is initialized, how long to try)" "\n"
    R"( to wait to replace that previous logger if it is locked.)";

inline constexpr Text kLogMessage = R"( A single message recorded by our library.)";
inline constexpr Text kLogMessageLevel = R"( The level of the message.)";
// States the encoding but not a terminating NUL, unlike kEntityLabelLabel, so a reader of the
// message should not infer a terminator from this text.
inline constexpr Text kLogMessageMessage = R"( ASCII encoded actual message.)";
inline constexpr Text kLogMessageFile = R"( Our source file where this message originated from.)";
inline constexpr Text kLogMessageLine = R"( Line number where this message originated from.)";

inline constexpr Text kError = R"( Common error enum used by most of our functions.)";
inline constexpr Text kErrorOk = R"( The happy case, reported when the function worked as intended.)";
// "May be" is deliberately weak wording to keep: the text leaves valid, aligned and non-aliased
// pointers as the caller's duty, so a stronger wording would promise a check on which callers
// could come to depend.
inline constexpr Text kErrorNullPointerPassed =
    R"( May be returned when a null pointer was passed where none is allowed.)" "\n"
    R"( Do not rely on this check: most functions demand valid, aligned and non-aliased)" "\n"
    R"( pointers, and passing anything else is undefined behavior.)";
// Marks off faults of the library itself from the ordinary failures that kErrorError describes,
// such as bad input or failed I/O. The two texts draw that border together, so a cause moved from
// one to the other has to be changed in both.
inline constexpr Text kErrorPanic =
    R"( The native code hit an internal fault: the run time's fault mechanism was raised)" "\n"
    R"( and caught at the boundary. This is always a fault of the library and should be)" "\n"
    R"( reported, though it can be related to invalid input, which the caller should)" "\n"
    R"( double-check.)";
// Twelve line feeds make thirteen lines, of which the second, fourth, seventh and twelfth are
// empty. The empty lines before and after the two items set the list off as a block of its own
// when the text is read as Markdown.
inline constexpr Text kErrorError =
    R"( Something went wrong.)" "\n"
    R"()" "\n"
    R"( The most common causes are:)" "\n"
    R"()" "\n"
    R"( - invalid input passed to the function,)" "\n"
    R"( - an I/O operation (on a file or a connection) that failed.)" "\n"
    R"()" "\n"
    R"( Such errors are practically never recoverable and are usually programming errors.)" "\n"
    R"( For more information, initialize logging and query the latest log messages. To)" "\n"
    R"( obtain a stack trace as well, set the run time's switch for stack traces before)" "\n"
    R"( the error happens.)" "\n"
    R"()" "\n"
    R"( When reporting errors to support, provide such a stack trace and the log messages received.)";

// ---------------------------------------------------------------------------
// Handles and connection state

inline constexpr Text kWorldConnector =
    R"( Deals with stream endpoint connections to anything that speaks the Tamsil protocol.)" "\n"
    R"()" "\n"
    R"( Use it to open a file or a network connection and to verify that the endpoint)" "\n"
    R"( has the right version. Once the connection is established, pass it on to a)" "\n"
    R"( [`WorldReader`].)";
// The quotation marks around "views of the world" need no backslash in a raw literal; a backslash
// would become part of the text. The bracketed names refer to other handle types by name, so they
// have to follow a renaming.
inline constexpr Text kWorldReader =
    R"( Wraps a [`WorldConnector`] and provides methods to read XR events.)" "\n"
    R"()" "\n"
    R"( This is the main service for reading Tamsil recordings. It knows every concept)" "\n"
    R"( encoded in a recording and provides low- to midlevel functions that extract)" "\n"
    R"( event data.)" "\n"
    R"()" "\n"
    R"( Depending on the use case these methods suffice, or the reader is passed on to)" "\n"
    R"( utilities that extract specific "views of the world" more efficiently, such as)" "\n"
    R"( [`WorldView`].)";
// Four lines, the second empty, which separates the one-line summary from the longer explanation.
// The same shape of summary, empty line and details recurs in the longer texts below.
inline constexpr Text kWorldView =
    R"( Provides a view of a recording like the Tamsil Studio viewer does.)" "\n"
    R"()" "\n"
    R"( A world view is a view into a recorded session (the "world") with a simple)" "\n"
    R"( interface to select a point in time and query the state of the world at that moment.)";
// In the example, the frame number for time `150` is compared with the earlier frame number at
// `100`, not with the head pose at `200`, so it is still increasing within its type. A second
// frame number for `100` would break the rule, since equal time stamps do not strictly increase.
inline constexpr Text kWorldWriter =
    R"( Creates `.tamsil` recordings.)" "\n"
    R"()" "\n"
    R"( # Correctness)" "\n"
    R"()" "\n"
    R"( Unless stated otherwise, every function must be invoked with strictly increasing)" "\n"
    R"( time stamps per type. For example, after a frame number for time `100` the next)" "\n"
    R"( frame number may only be for time `101` or later. Breaking this rule gives)" "\n"
    R"( unpredictable ("invalid") recordings that show or report arbitrary query results.)" "\n"
    R"()" "\n"
    R"( The rule holds per type; other types are not affected by it. For example, after)" "\n"
    R"( a frame number for time `100`, a head pose for time `200` and then another frame)" "\n"
    R"( number for time `150` may be written.)" "\n"
    R"()" "\n"
    R"( For the most efficient recordings, keep time jumps small, even between tracks.)";
inline constexpr Text kMultipleFiles = R"( Helper for loading combined (stacked) recordings.)";

inline constexpr Text kConnectionReadyState = R"( Encodes if a (remote) connection is ready.)";
// Covers two situations that a caller cannot tell apart by this state: no bytes at all, and too
// few bytes to recognize the protocol. With 5 bytes received, for instance, the state still says
// nothing about whether the endpoint is the right one.
inline constexpr Text kConnectionReadyStateNotReady =
    R"( Nothing has been received yet (the most common case), or fewer than about 8 bytes,)" "\n"
    R"( the minimum needed to tell whether the endpoint speaks the right protocol.)";
inline constexpr Text kConnectionReadyStateHeadersReady =
    R"( Headers have been read and are available.)";

// ---------------------------------------------------------------------------
// Selectors, results and tracks

inline constexpr Text kUserId = R"( User ID described.)";

// Selects a single moment, whereas kUserInTimeRange selects a span with two ends.
inline constexpr Text kUserAtTime = R"( Specifies a user ID and associated time stamp in our API.)";
inline constexpr Text kUserAtTimeTime = R"( Time stamp in microseconds of the event described.)";

inline constexpr Text kUserInTimeRange =
    R"( Specifies a user ID and associated time range in our API.)";
// Both ends belong to the range. A range from 100 to 200 includes events at 100 and at 200, and
// equal ends still select one time stamp. Ranges that are to follow each other without overlap
// therefore continue at 201, not at 200.
inline constexpr Text kUserInTimeRangeFirstInclusive =
    R"( Inclusive time range start in microseconds.)";
inline constexpr Text kUserInTimeRangeLastInclusive = R"( Inclusive time range end in microseconds.)";

// The single-value counterpart of kTimesValues: here the time and the value sit side by side in
// one record, while a series keeps them in two slices.
inline constexpr Text kTimeValue = R"( Contains a single value and its time.)";
inline constexpr Text kTimeValueTime = R"( Timestamp of the value, in microseconds.)";
inline constexpr Text kTimeValueValue = R"( Actual value at the given time.)";

// Six lines, with the second and the fourth empty. The rule in the last two lines means that a
// handle must not be stored beyond its session: after a reload the same handle may stand for
// another stream, so it has to be requested again.
inline constexpr Text kTrackHandle =
    R"( A handle, much like a file descriptor, for one stream of data inside a recording.)" "\n"
    R"()" "\n"
    R"( For example, `user3.object3.world_pos` would have its own handle.)" "\n"
    R"()" "\n"
    R"( Handles are ephemeral and only valid during one recording or query session: after)" "\n"
    R"( a recording is reloaded, handles returned earlier need not match its data streams.)";
inline constexpr Text kTrackHandleSizeOf = R"( Len in bytes of the type described.)";
inline constexpr Text kTrackHandleUnused = R"( Special flags for later use.)";
inline constexpr Text kTrackHandleId = R"( ID of this descriptor.)";

// The quotation marks are part of the text, which the raw literal allows without escapes.
// kTrackedData puts the same phrase in single quotes, so making the two alike would alter one of
// the texts.
inline constexpr Text kWellKnownType =
    R"( Some types are "well known": they have a definitive bit representation that Tamsil)" "\n"
    R"( knows and can use for visualization, for example in graphs.)";
inline constexpr Text kWellKnownTypeUnknown = R"( The default representation.)";
inline constexpr Text kWellKnownTypeF32 = R"( This is an IEEE `float` (f32) value.)";

inline constexpr Text kWellKnownTypedTrack = R"( Maps a descriptor handle.)";
inline constexpr Text kWellKnownTypedTrackTrackHandle = R"( Handle of track described.)";
// Together with the handle text above, this makes the record a pair: the handle says which stream
// is meant, the type says how its bits are to be read.
inline constexpr Text kWellKnownTypedTrackTrackType = R"( Type of the handle.)";

inline constexpr Text kTrackedWellKnownInfo = R"( Describes a track.)";
inline constexpr Text kTrackedWellKnownInfoCls = R"( Class name, e.g., `eeg`.)";
// Ends in the closing backtick, without the full stop that kTrackedWellKnownInfoCls has. Adding
// one for uniformity would count as a change of the text.
inline constexpr Text kTrackedWellKnownInfoProp = R"( Property name, e.g., `ch`)";
inline constexpr Text kTrackedWellKnownInfoEntity = R"( Entity ID.)";
inline constexpr Text kTrackedWellKnownInfoUser = R"( User of that track.)";

inline constexpr Text kDescriptor = R"( Helper to request a descriptor from the recording library.)";
// In ASCII one character is one byte, so the limit of 32 bytes is also one of 32 characters; the
// example `gameobject` takes 10 of them. kDescriptorProp states the same limit in its own words,
// so a changed limit has to be entered in both.
inline constexpr Text kDescriptorCls =
    R"( The class of data to describe, any ASCII string up to 32 bytes, e.g., `gameobject`.)";
inline constexpr Text kDescriptorProp =
    R"( The property of data to describe, any ASCII string up to 32 bytes, e.g., `color`.)";
inline constexpr Text kDescriptorEntityId = R"( The entity to describe.)";
inline constexpr Text kDescriptorUser = R"( The user for which this data is tracked.)";
// The size of one element, not of the whole track and not a count. For a track of single f32
// values it is 4, however many values are recorded, whereas kSliceLen describes a number of
// elements.
inline constexpr Text kDescriptorLen =
    R"( Low-level `sizeof` byte length of a single tracked element.)";
inline constexpr Text kDescriptorWellKnownType = R"( What type of data is tracked.)";

inline constexpr Text kTrackedData =
    R"( Represents a 'well known track' contained in an Tamsil recording.)";
inline constexpr Text kTrackedDataCameraPose = R"( Pose of the world camera.)";
inline constexpr Text kTrackedDataStereoViews = R"( View matrices of the stereo cameras.)";
inline constexpr Text kTrackedDataStereoProjections =
    R"( Projection matrices of the stereo cameras.)";
inline constexpr Text kTrackedDataFrameNumber = R"( Game engine counter of drawn frame.)";
// This time comes from the clock of the eye tracker, so it must not be compared directly with the
// time stamps of a recording without relating the two clocks first. The text ends without a full
// stop.
inline constexpr Text kTrackedDataGazeDeviceTime =
    R"( Timestamp when the data was captured using the eye trackers clock)";
inline constexpr Text kTrackedDataGazeCombined = R"( Combined gaze rays.)";
inline constexpr Text kTrackedDataGazeBinocular = R"( Binocular gaze rays.)";
inline constexpr Text kTrackedDataGazeConvergenceDistance =
    R"( Convergence distance for the gaze rays.)";
inline constexpr Text kTrackedDataGazePositionGuide =
    R"( Describes users pupil position in relation to the optical axis.)";
inline constexpr Text kTrackedDataGazePupilSize = R"( Size of the pupil.)";
// Describes the whole track in brief; the states that an eye can take, including one for a failed
// measurement, are described by the texts around kBlinkStatePerEye.
inline constexpr Text kTrackedDataGazeBlinkState = R"( Is user blinking or not.)";
inline constexpr Text kTrackedDataGazeEntrancePupil = R"( Position of the entrance pupil.)";
inline constexpr Text kTrackedDataObjects = R"( Objects and their poses.)";
inline constexpr Text kTrackedDataMeshes = R"( Mesh data.)";
inline constexpr Text kTrackedDataColliders = R"( Colliders and their poses.)";
inline constexpr Text kTrackedDataImages = R"( Images from various sources.)";
inline constexpr Text kTrackedDataGizmos =
    R"( User defined gizmos for debugging and scientific analysis.)";
inline constexpr Text kTrackedDataVideos = R"( Video tracks, such as rendered GPU output.)";
// This text and kTrackedDataControllerButtons both end without a full stop, unlike most of their
// neighbours, which matters to an edit that evens out punctuation.
inline constexpr Text kTrackedDataControllerPose =
    R"( Poses of connected and enabled XR controllers)";
inline constexpr Text kTrackedDataControllerButtons =
    R"( Boolean button states for XR controllers)";

inline constexpr Text kRecordingInformation = R"( Recording meta data.)";
inline constexpr Text kRecordingInformationDuration = R"( How long the recording lasted.)";
// Because the first time stamp is rarely 0, the last one alone does not tell how long a recording
// is: stamps from 500 to 800 span 300, not 800.
inline constexpr Text kRecordingInformationFirst =
    R"( The first observed time stamp in the recoring. Is very likely not 0.)";
inline constexpr Text kRecordingInformationLast =
    R"( The last observed time stamp in the recoring.)";

inline constexpr Text kLookedAtWith =
    R"( Specified with which eye(s) the hit test should be performed.)";

// The leading blank of the second line is needed although the sentence runs on, because the rule
// of one blank applies to each documentation line and not to each sentence.
inline constexpr Text kCoordinateSystem =
    R"( Gaze and similar data is usually recorded relative to the eye tracker, but some)" "\n"
    R"( applications benefit from world-space coordinates instead.)";

// ---------------------------------------------------------------------------
// Gaze records

inline constexpr Text kEyeTrackerDeviceTimestamp =
    R"( Time stamp reported by the eye tracker according to its own clock.)";
inline constexpr Text kEyeTrackerDeviceTimestampTimeStamp =
    R"( Time stamp reported by the device.)";

// Names the record [`CameraPose`], as kCombinedGaze and kBinocularGaze do, so a renaming of that
// record concerns three texts. The empty second line sets the summary apart from the definition of
// the reference point.
inline constexpr Text kConvergenceDistance =
    R"( The closest distance of gaze convergence.)" "\n"
    R"()" "\n"
    R"( The distance is measured from an imaginary reference point between the eyes,)" "\n"
    R"( which coincides with the world position given by the [`CameraPose`] record.)";
// Given in meters, while pupil sizes are in millimeters, so values from the two records need
// different scaling.
inline constexpr Text kConvergenceDistanceDistanceM =
    R"( Distance in meters to the reference points where closest convergence occurs.)";

// Ten lines, with the second and the seventh empty. The last three lines also stand word for word
// in kBinocularGaze, written out again and not shared, so a change to the coordinate space has to
// be made in both. The inner quotation marks do not end the literal: it ends at a parenthesis
// followed by a quotation mark, and here the order is reversed.
inline constexpr Text kCombinedGaze =
    R"( The ray of an imaginary combined ("cyclops") eye.)" "\n"
    R"()" "\n"
    R"( Some eye trackers compute such a combined gaze signal from internal sensor)" "\n"
    R"( information for interaction purposes. It behaves as a spatially filtered signal)" "\n"
    R"( with built-in error compensation and suits medium- to long-range uses that are)" "\n"
    R"( not scientific.)" "\n"
    R"()" "\n"
    R"( The coordinates are in the local space of the eye tracker, relative to an imaginary)" "\n"
    R"( reference point between the eyes. The [`CameraPose`] record is needed to transform)" "\n"
    R"( them into world space.)";
inline constexpr Text kCombinedGazeGaze = R"( The combined gaze ray.)";

// Both rays share one space and one reference point, so the two origins can be compared with each
// other before the camera pose is applied.
inline constexpr Text kBinocularGaze =
    R"( The gaze rays of the left and the right eye.)" "\n"
    R"()" "\n"
    R"( The coordinates are in the local space of the eye tracker, relative to an imaginary)" "\n"
    R"( reference point between the eyes. The [`CameraPose`] record is needed to transform)" "\n"
    R"( them into world space.)";
inline constexpr Text kBinocularGazeLeft = R"( Gaze origin and direction of the left eye.)";
inline constexpr Text kBinocularGazeRight = R"( Gaze origin and direction of the right eye.)";

// The values have no fixed meaning across headsets, so code must not assume that they mark the
// best lens position. The text names that only as the usual case.
inline constexpr Text kPositionGuide =
    R"( A binocular position guide as reported by the headset maker (the "OEM").)" "\n"
    R"()" "\n"
    R"( It may be the position of best lens quality, of best eye-tracking accuracy or)" "\n"
    R"( something else; usually it is the position of best lens quality. Consult the)" "\n"
    R"( maker on how to interpret the values.)";
inline constexpr Text kPositionGuideLeft = R"( X / Y position of left eye.)";
inline constexpr Text kPositionGuideRight = R"( X / Y position of right eye.)";

inline constexpr Text kPupilSizeAbsolute = R"( Pupil size in millimeters per eye.)";
// Gives no unit of its own; the millimeters stand in kPupilSizeAbsolute. If that text loses the
// unit, neither of the per-eye texts supplies it.
inline constexpr Text kPupilSizeAbsoluteLeftMm = R"( Left eye pupil size.)";
inline constexpr Text kPupilSizeAbsoluteRightMm = R"( Right eye pupil size.)";

inline constexpr Text kBlinkStatePerEye =
    R"( The openness of one eye in discrete steps.)" "\n"
    R"( What exactly counts as an open or a closed eye depends on the hardware.)";
// A third state beside open and closed, so "not open" must not be read as "closed": an eye that
// could not be measured is neither.
inline constexpr Text kBlinkStatePerEyeInvalid =
    R"( Eye state was invalid, e.g., could not be measured.)";
inline constexpr Text kBlinkStatePerEyeOpen = R"( Eye is open.)";
inline constexpr Text kBlinkStatePerEyeClose = R"( Eye is closed.)";

inline constexpr Text kBlinkState = R"( Encodes blink states for each eye.)";
inline constexpr Text kBlinkStateLeft = R"( Left eye blink state.)";
inline constexpr Text kBlinkStateRight = R"( Right eye blink state.)";

inline constexpr Text kEntrancePupilData = R"( Entrance pupil data.)";
inline constexpr Text kEntrancePupilDataLeft = R"( Left eye data.)";
inline constexpr Text kEntrancePupilDataRight = R"( Right eye data.)";

// ---------------------------------------------------------------------------
// Scene records

inline constexpr Text kCameraPose =
    R"( View matrices of the combined camera sitting between both eyes.)";
// Maps from the camera's space into the world, the opposite direction to kStereoViewsLeft and
// kStereoViewsRight. For an unrotated head at (0, 2, 0), this matrix takes the origin to (0, 2,
// 0), while a world-to-camera matrix for the same place takes (0, 2, 0) to the origin.
inline constexpr Text kCameraPoseCameraToWorldMatrix =
    R"( Where a camera between both eyes would be, if there were one.)" "\n"
    R"( The matrix is local-to-world and describes where the head is. A left-handed)" "\n"
    R"( coordinate system is expected, with the z axis pointing forward, away from the user.)";

inline constexpr Text kStereoViews =
    R"( View matrices of each eye, i.e., where each eye / camera is in world space.)";
// The direction is what a caller most easily gets wrong: a matrix that places the eye in the world
// has to be inverted before it fits this description. The text for the right eye differs in one
// word only, so both have to be edited together.
inline constexpr Text kStereoViewsLeft =
    R"( Where the left eye actually is, relative to world space. It converts world-space)" "\n"
    R"( object coordinates into view space, so it is a world-to-camera matrix.)";
inline constexpr Text kStereoViewsRight =
    R"( Where the right eye actually is, relative to world space. It converts world-space)" "\n"
    R"( object coordinates into view space, so it is a world-to-camera matrix.)";

inline constexpr Text kStereoProjections = R"( Projection matrices used for rendering.)";
// The OpenGL convention maps visible depth to the range from -1 to 1 after the division by w. A
// projection built for a depth range from 0 to 1 does not meet this description, even if its field
// of view is the same.
inline constexpr Text kStereoProjectionsLeft =
    R"( The view projection applied for the left eye.)" "\n"
    R"( An OpenGL projection matrix is expected, so that Tamsil Studio renders properly.)";
inline constexpr Text kStereoProjectionsRight =
    R"( The view projection applied for the right eye.)" "\n"
    R"( An OpenGL projection matrix is expected, so that Tamsil Studio renders properly.)";

inline constexpr Text kEntityFrameTransform =
    R"( Holds an update for a geometry's transform. Usually given every frame.)";
// Two lines for one sentence; the second begins with a blank of its own, so a reader that joins
// the lines must not rely on the first ending in one.
inline constexpr Text kEntityFrameTransformLocalToWorldMatrix =
    R"( The matrix that transforms gaze data from the local space of the object)" "\n"
    R"( into world space.)";

inline constexpr Text kObjectPose =
    R"( Keeps pose data (translation, rotation, scale) for an object.)";
inline constexpr Text kObjectPoseObjectId = R"( Object ID described here.)";
inline constexpr Text kObjectPoseFrameTransform = R"( The object's pose.)";

inline constexpr Text kObjectMesh = R"( Links an object with a mesh.)";
inline constexpr Text kObjectMeshObjectId = R"( Object ID linked to a mesh ID.)";
inline constexpr Text kObjectMeshMeshId = R"( Mesh ID of this object.)";

// Since enabled is the default, an entity without such a record counts as enabled. A record is
// needed to announce that an instance has vanished, because leaving the entity out of later
// records does not say so.
inline constexpr Text kInstanceLifetime =
    R"( Whether an entity is enabled.)" "\n"
    R"()" "\n"
    R"( An entity is enabled (visible and taking part in the scene) by default. Instances)" "\n"
    R"( can be disabled when they vanish from the game, for example when the underlying)" "\n"
    R"( object is deleted.)";
inline constexpr Text kInstanceLifetimeInstanceId = R"( Instance described.)";
inline constexpr Text kInstanceLifetimeEnabled = R"( Whether instance is alive or not.)";

inline constexpr Text kEntityLabelID = R"( Type-helper to store and retrieve labels for entities.)";
// The length counts the NUL: the label "box" gives 4, not 3, and a buffer sized by the visible
// characters alone would be one byte short. On storing, the field is ignored, so the end of the
// label comes from the NUL that kEntityLabelLabel demands.
inline constexpr Text kEntityLabelIDLabelLen =
    R"( Ignored when a label is stored. When a label is retrieved, it holds the length)" "\n"
    R"( of the label string including its terminating NUL.)";

inline constexpr Text kEntityLabel = R"( Maps an entity ID to an ASCII label.)";
inline constexpr Text kEntityLabelMeta = R"( Label meta data.)";
inline constexpr Text kEntityLabelLabel = R"( NUL-terminated ASCII pointer with label.)";

inline constexpr Text kColliderShape = R"( Describes the shape of a collider.)";
inline constexpr Text kColliderShapeColliderId = R"( The transform this belongs to.)";
// The object here can differ from the transform in kColliderShapeColliderId: a collider on a
// nested transform keeps its own ID but refers to the root object.
inline constexpr Text kColliderShapeObjectId =
    R"( The root object the collider refers to, for example when the collider came)" "\n"
    R"( from a collider attached to a nested transform.)";
inline constexpr Text kColliderShapeColliderType =
    R"( The type of collider, e.g. physical or trigger.)";
inline constexpr Text kColliderShapeShape = R"( Actual shape of the collider.)";

inline constexpr Text kColliderType = R"( The type of collider used in the game engine.)";
inline constexpr Text kColliderTypePhysical = R"( A collider participating in physical hit tests.)";
inline constexpr Text kColliderTypeTrigger = R"( A mostly semantic collider for activating things.)";

inline constexpr Text kColliderPose = R"( Where in world space a collider resides.)";

inline constexpr Text kGizmo3D =
    R"( Helper that can be attached to scenes to debug or visualize certain properties.)";
inline constexpr Text kGizmo3DGizmoId = R"( Entity ID of this gizmo.)";
inline constexpr Text kGizmo3DSimpleGeometry = R"( Shape in Tamsil Studio.)";
inline constexpr Text kGizmo3DFrameTransform = R"( World position of the gizmo.)";
inline constexpr Text kGizmo3DColor = R"( Color to show.)";

inline constexpr Text kColorRGB = R"( Encodes a single color value in 8 bit RGB.)";
// Both ends belong to the range, which is what 8 bits hold: 256 values, from 0 to 255. The green
// and blue texts repeat the range.
inline constexpr Text kColorRGBR = R"( Red value between `0` and `255`.)";
inline constexpr Text kColorRGBG = R"( Green value between `0` and `255`.)";
inline constexpr Text kColorRGBB = R"( Blue value between `0` and `255`.)";

inline constexpr Text kShape = R"( A simple geometry expressable with just 3 points.)";
// The points have no meaning without the shape type. The kShapeType texts assign them case by
// case, so a new shape needs a text that says how its points are used.
inline constexpr Text kShapeShapeType = R"( Defines how [`points`] are to be interpreted.)";
inline constexpr Text kShapePoints = R"( See definition of [`Shape`] for interpretation)";

// Ends in two blanks.
inline constexpr Text kShapeType = R"( How shape data is to be interpreted.  )";
inline constexpr Text kShapeTypePoint = R"( `points.0` is the point.)";
// Gives a meaning to the first two of the three points only, so a line says nothing through its
// third point.
inline constexpr Text kShapeTypeLine =
    R"( `points.0` is the start of the line, `points.1` is the end of the line.)";
inline constexpr Text kShapeTypeTriangle = R"( Trivial.)";
inline constexpr Text kShapeTypeAABB =
    R"( `points.0` is one corner, `points.1` the opposite corner; both must lie in the XY plane.)" "\n"
    R"( `points.0` is the center, `points.1` the diameter along the x, y and z axes.)";
// The text itself ends in a parenthesis. The first of the two closing ones belongs to it, and the
// second, which is followed by the quotation mark, ends the literal. The diameter is meant, not
// the radius: a sphere of radius 2 is written as (4,4,4).
inline constexpr Text kShapeTypeSphere =
    R"( `points.0` is center, `point.1` the diameter as (d,d,d))";

// ---------------------------------------------------------------------------
// Device and media records

inline constexpr Text kXRInputDevice = R"( Which controller is being described.)";
// Meant as the result of a failed lookup, whereas kXRInputDeviceOther describes a real controller
// that the user defines. The two must not be merged.
inline constexpr Text kXRInputDeviceUnknown =
    R"( A controller that was not resolved.)" "\n"
    R"( Do not use it, unless resolving a controller ran into errors.)";
inline constexpr Text kXRInputDeviceLeft = R"( Left hand.)";
inline constexpr Text kXRInputDeviceRight = R"( Right hand.)";
inline constexpr Text kXRInputDeviceGamepad = R"( Mostly pose-less game pad.)";
inline constexpr Text kXRInputDeviceOther = R"( A user-defined controller.)";

// The third line is long because it holds a Markdown link: a break inside it would make a further
// documentation line. The parenthesis that closes the link is followed by a full stop, not by a
// quotation mark, so the raw literal goes on.
inline constexpr Text kControllerButtonState =
    R"( The described button states of a controller.)" "\n"
    R"()" "\n"
    R"( For now these buttons follow [Unity's XR Input specification](https://docs.unity3d.com/Manual/xr_input.html).)";
inline constexpr Text kControllerButtonStateDevice =
    R"( The device described by this controller state.)";
// Named after what it says and not after a record or member, unlike most texts here. Its users
// cannot be read off the name, so look them up before changing it.
inline constexpr Text kSeeUnityXrInput = R"( See Unity XR Input specification.)";

inline constexpr Text kControllerPose = R"( Where in world space a controller is.)";
inline constexpr Text kControllerPoseDevice = R"( The device described.)";
inline constexpr Text kControllerPoseTransform = R"( World space position of the device.)";

inline constexpr Text kMesh =
    R"( Identifies a series of vertices and indices describing an object.)";
inline constexpr Text kMeshMeshId = R"( Mesh ID described.)";
inline constexpr Text kMeshVertices = R"( List of vertices making up the mesh.)";
// A triangle takes three indices, and triangles may share vertices: a rectangle made of two
// triangles needs 4 vertices but 6 indices.
inline constexpr Text kMeshIndices = R"( Triangle indices of the used vertices.)";

inline constexpr Text kImageFormat = R"( Video format of this frame.)";
inline constexpr Text kImageFormatUnknown = R"( Should not be used.)";
// Two blanks after "with".
inline constexpr Text kImageFormatRawMonochromeU8 =
    R"( 8 bit row major with  `0` being black and `255` white.)";

inline constexpr Text kFrameDimension = R"( Dimension of the video frame in pixels.)";
// The width is also the step from one row to the next in the format of
// kImageFormatRawMonochromeU8, if the rows are packed without padding. The pixel at x = 10, y = 2
// of an image 640 wide is then byte 2 * 640 + 10 = 1290.
inline constexpr Text kFrameDimensionWidth = R"( Width in pixels.)";
inline constexpr Text kFrameDimensionHeight = R"( Height in pixels.)";

// Shared by ImageDescriptor and VideoFrameDescriptor.
inline constexpr Text kFrameDescriptor =
    R"( Describes the data of a single video frame, as provided by quorvane.)";
inline constexpr Text kImageDescriptorTrack = R"( Track of embedded image information.)";
inline constexpr Text kImageDescriptorFormat = R"( Format of the data buffer.)";
inline constexpr Text kImageDescriptorDimensions = R"( Width and height of the image.)";
// The length of the image as encoded, so it need not equal width times height.
inline constexpr Text kImageDescriptorImageDataLength = R"( Length of the encoded image.)";

inline constexpr Text kImageData = R"( Image descriptor and data pointers.)";
// "The slice" is the data member that kImageDataData describes; the text relies on the two
// standing in the same record.
inline constexpr Text kImageDataDescriptor = R"( Describes what is encoded in the slice.)";
inline constexpr Text kImageDataData = R"( Actual image data.)";

// Shared by VideoFormat and VideoTrack.
inline constexpr Text kVideoFormat = R"( The video format of this frame.)";

inline constexpr Text kFrameType = R"( Describes what information a frame contains.)";
inline constexpr Text kFrameTypeUnknown = R"( Frame type we don't handle just yet.)";
// Ends without a full stop, unlike the other frame type texts.
inline constexpr Text kFrameTypeInit =
    R"( Init frames must always be sent into the decoder as the first frame)";
// Self-contained here refers to other pictures, not to the decoder's setup. A decoder that starts
// in the middle of a stream still needs the `Init` frame, then a key frame, and only then the
// frames that depend on them.
inline constexpr Text kFrameTypeKeyFrame =
    R"( Key frames are fully self-contained and can be submitted on their own, though)" "\n"
    R"( they still require an `Init` frame to have been sent first.)";
inline constexpr Text kFrameTypeDependsOnPrior =
    R"( A frame depending on a previously submitted frame.)";

inline constexpr Text kFrameMeta =
    R"( Meta data about a video frame / packet when passing the packet around.)";
inline constexpr Text kFrameMetaFrameType = R"( What the encoded packet describes.)";
// "Usually" leaves room for gaps, so an ID must not be used as an index or to count frames: after
// 0, 1 and 3, three frames have arrived, not four.
inline constexpr Text kFrameMetaFrameId =
    R"( (Usually sequential) number starting at 0, increased each frame.)";
// Optional, as "if set" says. An unset value must not be taken for frame 0, which is a valid ID
// because numbering starts there.
inline constexpr Text kFrameMetaDependsOn =
    R"( Some frames might depend on other frames for display. If set this indicates which.)";
// The moment of capture, before encoding. A delay in the encoder or in transport does not show in
// this value, so it suits lining frames up with other recorded data.
inline constexpr Text kFrameMetaRenderedTime =
    R"( The time, in microseconds, at which the packet was rendered in the game engine)" "\n"
    R"( when a copy of the frame was taken and sent to the encoder.)";

inline constexpr Text kVideoFrame = R"( Holds video meta information and actual video data.)";
inline constexpr Text kVideoFrameMeta = R"( Video meta data.)";
inline constexpr Text kVideoFrameData = R"( Encoded video bytes.)";

// ---------------------------------------------------------------------------
// Series results

inline constexpr Text kTimesValues =
    R"( Maps a series of values to the times at which they were recorded.)" "\n"
    R"()" "\n"
    R"( Both slices are guaranteed to be of equal length and are meant to be walked)" "\n"
    R"( in lock step.)";
// The entry at index i belongs to the value at the same index i, so filtering or sorting one slice
// without the other breaks the pairing.
inline constexpr Text kTimesValuesTimes = R"( Timestamp in microseconds.)";
// "Above" relies on the times being listed before the values, so the text stops being right if the
// two members change places.
inline constexpr Text kTimesValuesValues = R"( Values at the times above.)";

}  // namespace tamsil::describe::text
// clang-format on
