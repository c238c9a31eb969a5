"""The library as a Python program meets it: through ctypes alone.

The declarations below are written from include/tamsil.h, as a binding would
hold them. The test records a short eye-tracking session into a file, reads it
back, and asks for what such a program asks for: the latest gaze in a time
range, the head pose, the labels of objects, a track of its own (a heart rate),
and which colliders the gaze hits in a world view, with the objects' labels.
It drains the log through a Python callback and compares the interface's guard
value with the one a second Python process reads.

Usage: python3 python_session_test.py LIBRARY WORK_DIR
       python3 python_session_test.py --guard LIBRARY   (prints the guard value)
"""

import ctypes
import math
import os
import shutil
import subprocess
import sys
import unittest
from ctypes import (CFUNCTYPE, POINTER, Structure, byref, c_char_p, c_float, c_int64, c_uint8,
                    c_uint16, c_uint32, c_uint64, c_void_p)

# ---------------------------------------------------------------------------
# Declarations of the C interface

Error = c_uint32
ERROR_OK, ERROR_ERROR = 0, 3
LOG_LEVEL_ERROR, LOG_LEVEL_WARN = 1, 2
WELL_KNOWN_TYPE_F32 = 1
COLLIDER_TYPE_PHYSICAL = 1
SHAPE_TYPE_AABB, SHAPE_TYPE_SPHERE = 5, 6
COORDINATE_SYSTEM_WORLD, COORDINATE_SYSTEM_HEAD = 0, 1
LEFT_EYE, RIGHT_EYE, EITHER_EYE, BOTH_EYES = 0, 1, 2, 3


class Vector3f32(Structure):
    _fields_ = [("x", c_float), ("y", c_float), ("z", c_float)]


class Point3f32(Structure):
    _fields_ = [("x", c_float), ("y", c_float), ("z", c_float)]


class Quaternionf32(Structure):
    _fields_ = [("s", c_float), ("v", Vector3f32)]


class Matrix4f32(Structure):
    _fields_ = [("m", c_float * 16)]


class Rayf32(Structure):
    _fields_ = [("origin", Point3f32), ("direction", Vector3f32)]


class Version(Structure):
    _fields_ = [("major", c_uint8), ("minor", c_uint8), ("patch", c_uint8), ("build", c_int64)]


class LoggerConfiguration(Structure):
    _fields_ = [("log_level", c_uint32), ("max_log_wait_ms", c_uint32)]


class LogMessage(Structure):
    _fields_ = [("level", c_uint32), ("message", c_char_p), ("file", c_char_p),
                ("line", c_uint32)]


LogCallback = CFUNCTYPE(None, LogMessage)


def slice_of(element):
    class Slice(Structure):
        _fields_ = [("data", POINTER(element)), ("len", c_uint64)]

        def items(self):
            """Copies the elements out: the slice points into the reader's memory."""
            return [self.data[i] for i in range(self.len)]

    return Slice


def option_of(value):
    class Option(Structure):
        _fields_ = [("t", value), ("is_some", c_uint8)]

    return Option


Slicei64 = slice_of(c_int64)
Sliceu64 = slice_of(c_uint64)
SliceMuti64 = slice_of(c_int64)


class UserAtTime(Structure):
    _fields_ = [("user_id", c_uint64), ("time", c_int64)]


class UserInTimeRange(Structure):
    _fields_ = [("user_id", c_uint64), ("first_inclusive", c_int64), ("last_inclusive", c_int64)]


class RecordingInformation(Structure):
    _fields_ = [("duration", c_int64), ("first", c_int64), ("last", c_int64)]


class TrackHandle(Structure):
    _fields_ = [("size_of", c_uint16), ("_unused1", c_uint8), ("_unused2", c_uint8),
                ("id", c_uint32)]


class Descriptor(Structure):
    _fields_ = [("cls", c_char_p), ("prop", c_char_p), ("entity_id", c_uint64),
                ("user", c_uint64), ("len", c_uint16), ("well_known_type", c_uint32)]


class BinocularGaze(Structure):
    _fields_ = [("left", Rayf32), ("right", Rayf32)]


class TimeValueBinocularGaze(Structure):
    _fields_ = [("time", c_int64), ("value", BinocularGaze)]


OptionTimeValueBinocularGaze = option_of(TimeValueBinocularGaze)
OptionBinocularGaze = option_of(BinocularGaze)


class CameraPose(Structure):
    _fields_ = [("camera_to_world_matrix", Matrix4f32)]


class EntityFrameTransform(Structure):
    _fields_ = [("local_to_world_matrix", Matrix4f32)]


class EntityLabelID(Structure):
    _fields_ = [("entity", c_uint64), ("label_len", c_uint32)]


class EntityLabel(Structure):
    _fields_ = [("meta", EntityLabelID), ("label", c_char_p)]


class Shape(Structure):
    _fields_ = [("shape_type", c_uint32), ("points", Point3f32 * 3)]


class ColliderShape(Structure):
    _fields_ = [("collider_id", c_uint64), ("object_id", c_uint64), ("collider_type", c_uint32),
                ("shape", Shape)]


class ColliderPose(Structure):
    _fields_ = [("collider_id", c_uint64), ("frame_transform", EntityFrameTransform)]


SliceCameraPose = slice_of(CameraPose)
SliceEntityLabel = slice_of(EntityLabel)
SliceColliderShape = slice_of(ColliderShape)
SliceColliderPose = slice_of(ColliderPose)


class TimesValuesCameraPose(Structure):
    _fields_ = [("times", Slicei64), ("values", SliceCameraPose)]


class TimesValuesColliderShape(Structure):
    _fields_ = [("times", Slicei64), ("values", SliceColliderShape)]


Handle = c_void_p

# name: (result, argument types)
FUNCTIONS = {
    "api_guard": (c_uint64, []),
    "version_low_level_stream": (Version, []),
    "version_tamsil_data": (Version, []),
    "init_logging": (None, [LoggerConfiguration]),
    "process_log_messages": (None, [LogCallback]),
    "matrix4_from_translation": (Matrix4f32, [c_float, c_float, c_float]),
    "matrix4_from_translation_rotation": (Matrix4f32,
                                          [POINTER(Vector3f32), POINTER(Quaternionf32)]),
    "quaternion_from_angle_axis": (Quaternionf32, [c_float, POINTER(Vector3f32)]),
    "world_writer_from_uri": (Error, [POINTER(Handle), c_char_p]),
    "world_writer_headset_camera": (Error, [Handle, UserAtTime, POINTER(CameraPose)]),
    "world_writer_gaze_binocular": (Error, [Handle, UserAtTime, POINTER(BinocularGaze)]),
    "world_writer_entity_label": (Error, [Handle, UserAtTime, EntityLabelID, c_char_p]),
    "world_writer_collider_geometries": (Error, [Handle, UserAtTime, SliceColliderShape]),
    "world_writer_collider_poses": (Error, [Handle, UserAtTime, SliceColliderPose]),
    "world_writer_generic_descriptor": (Error, [Handle, Descriptor, POINTER(TrackHandle)]),
    "world_writer_generic_data": (Error, [Handle, TrackHandle, Slicei64, c_void_p]),
    "world_writer_handle_io": (Error, [Handle]),
    "world_writer_flush": (Error, [Handle]),
    "world_writer_destroy": (Error, [POINTER(Handle)]),
    "world_connector_from_file": (Error, [POINTER(Handle), c_char_p]),
    "world_connector_check_compatible": (Error, [Handle]),
    "world_connector_destroy": (Error, [POINTER(Handle)]),
    "world_reader_from_connector": (Error, [POINTER(Handle), Handle]),
    "world_reader_read_incremental": (Error, [Handle]),
    "world_reader_list_users": (Sliceu64, [Handle]),
    "world_reader_recording_information": (RecordingInformation, [Handle]),
    "world_reader_latest_gaze_binocular_for": (OptionTimeValueBinocularGaze,
                                               [Handle, UserInTimeRange]),
    "world_reader_latest_headset_camera_for": (TimesValuesCameraPose, [Handle, UserInTimeRange]),
    "world_reader_latest_entity_labels_for": (SliceEntityLabel, [Handle, UserInTimeRange]),
    "world_reader_latest_collider_geometries_for": (TimesValuesColliderShape,
                                                    [Handle, UserInTimeRange]),
    "world_reader_generic_descriptor": (Error, [Handle, c_char_p, c_char_p, c_uint64, c_uint64,
                                                POINTER(TrackHandle)]),
    "world_reader_generic_count": (Error, [Handle, TrackHandle, c_int64, c_int64,
                                           POINTER(c_uint32)]),
    "world_reader_generic_data": (Error, [Handle, TrackHandle, c_int64, c_int64, SliceMuti64,
                                          c_void_p]),
    "world_reader_destroy": (Error, [POINTER(Handle)]),
    "world_view_for_user": (Error, [POINTER(Handle), c_uint64]),
    "world_view_scrub_to": (Error, [Handle, Handle, c_int64]),
    "world_view_gaze_binocular": (OptionBinocularGaze, [Handle, c_uint32]),
    "world_view_looked_at": (Sliceu64, [Handle, c_uint32]),
    "world_view_destroy": (Error, [POINTER(Handle)]),
}


def load(path):
    lib = ctypes.CDLL(path)
    for name, (result, arguments) in FUNCTIONS.items():
        function = getattr(lib, name)
        function.restype = result
        function.argtypes = arguments
    return lib


# ---------------------------------------------------------------------------
# The recorded session

USER, OTHER_USER = 1, 2
STEP_US = 11111  # 90 Hz
STEPS = 10
TIMES = [i * STEP_US for i in range(STEPS)]
HEART_RATE_TIMES = [0, 250000, 500000, 750000]
HEART_RATE = [61.5, 62.0, 63.25, 64.0]
LABELS = {7: b"coffee cup", 8: b"sugar bowl", 9: b"sugar cube"}
EYE_X = 0.032

# Colliders, each placed in the world by its pose: (collider, object, shape,
# centre in the world). The head stands at eye height at the origin, turned by
# 90 degrees about the vertical axis, so that it looks along -x.
BOX, SPHERE = "box", "sphere"
COLLIDERS = [
    (70, 7, (BOX, 1.0), (-2.0, 1.6, 0.0)),  # straight ahead: both eyes hit it
    (71, 8, (SPHERE, 0.3), (0.0, 1.6, -2.0)),  # ahead of an unturned head: no eye
    (72, 9, (BOX, 0.02), (-3.0, 1.6, EYE_X)),  # in line with the left eye only
]


def f32(x):
    return c_float(x).value


def ray(ox, oy, oz, dx, dy, dz):
    return Rayf32(Point3f32(ox, oy, oz), Vector3f32(dx, dy, dz))


def gaze_at(i):
    """The eyes look ahead, a little lower at each step."""
    dy = -0.01 * i
    return BinocularGaze(ray(-EYE_X, 0.0, 0.0, 0.0, dy, -1.0), ray(EYE_X, 0.0, 0.0, 0.0, dy, -1.0))


def check(error, what):
    if error != ERROR_OK:
        raise AssertionError("%s returned %d" % (what, error))


def record_session(lib, path, head_pose):
    writer = Handle()
    check(lib.world_writer_from_uri(byref(writer), path.encode()), "world_writer_from_uri")
    start = UserAtTime(USER, 0)
    for entity, label in LABELS.items():
        check(lib.world_writer_entity_label(writer, start, EntityLabelID(entity, 0), label),
              "world_writer_entity_label")
    shapes = (ColliderShape * len(COLLIDERS))()
    poses = (ColliderPose * len(COLLIDERS))()
    for i, (collider, obj, (kind, size), centre) in enumerate(COLLIDERS):
        shapes[i].collider_id = collider
        shapes[i].object_id = obj
        shapes[i].collider_type = COLLIDER_TYPE_PHYSICAL
        if kind == BOX:
            shapes[i].shape.shape_type = SHAPE_TYPE_AABB
            shapes[i].shape.points[1] = Point3f32(size, size, size)
        else:
            shapes[i].shape.shape_type = SHAPE_TYPE_SPHERE
            shapes[i].shape.points[1] = Point3f32(size, 0.0, 0.0)
        poses[i].collider_id = collider
        poses[i].frame_transform.local_to_world_matrix = lib.matrix4_from_translation(*centre)
    check(lib.world_writer_collider_geometries(writer, start,
                                               SliceColliderShape(shapes, len(COLLIDERS))),
          "world_writer_collider_geometries")
    check(lib.world_writer_collider_poses(writer, start, SliceColliderPose(poses, len(COLLIDERS))),
          "world_writer_collider_poses")

    for i, time in enumerate(TIMES):
        at = UserAtTime(USER, time)
        check(lib.world_writer_headset_camera(writer, at, byref(CameraPose(head_pose))),
              "world_writer_headset_camera")
        gaze = gaze_at(i)
        check(lib.world_writer_gaze_binocular(writer, at, byref(gaze)),
              "world_writer_gaze_binocular")
        check(lib.world_writer_handle_io(writer), "world_writer_handle_io")
    other = CameraPose(lib.matrix4_from_translation(5.0, 1.7, 5.0))
    check(lib.world_writer_headset_camera(writer, UserAtTime(OTHER_USER, TIMES[3]), byref(other)),
          "world_writer_headset_camera")

    track = TrackHandle()
    check(lib.world_writer_generic_descriptor(
        writer, Descriptor(b"physio", b"heart_rate", 0, USER, 4, WELL_KNOWN_TYPE_F32),
        byref(track)), "world_writer_generic_descriptor")
    times = (c_int64 * len(HEART_RATE_TIMES))(*HEART_RATE_TIMES)
    values = (c_float * len(HEART_RATE))(*HEART_RATE)
    check(lib.world_writer_generic_data(writer, track, Slicei64(times, len(times)), values),
          "world_writer_generic_data")
    check(lib.world_writer_flush(writer), "world_writer_flush")
    check(lib.world_writer_destroy(byref(writer)), "world_writer_destroy")
    if writer.value is not None:
        raise AssertionError("world_writer_destroy left the handle set")


def drain_log(lib):
    """Every queued record as (level, message, file, line)."""
    records = []

    def collect(msg):
        # The texts live only during the call: ctypes copies them into bytes.
        records.append((msg.level, msg.message.decode(), msg.file.decode(), msg.line))

    callback = LogCallback(collect)
    lib.process_log_messages(callback)
    return records


def guard_in_new_process(library):
    out = subprocess.run([sys.executable, os.path.abspath(__file__), "--guard", library],
                         check=True, capture_output=True, text=True, timeout=60)
    return int(out.stdout.strip())


# ---------------------------------------------------------------------------
# The tests

LIBRARY = None
WORK_DIR = None


class PythonSession(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load(LIBRARY)
        cls.lib.init_logging(LoggerConfiguration(LOG_LEVEL_WARN, 0))
        shutil.rmtree(WORK_DIR, ignore_errors=True)
        os.makedirs(WORK_DIR)
        cls.path = os.path.join(WORK_DIR, "session.tamsil")
        up = Vector3f32(0.0, 1.0, 0.0)
        turn = cls.lib.quaternion_from_angle_axis(90.0, byref(up))
        eye_height = Vector3f32(0.0, 1.6, 0.0)
        cls.head_pose = cls.lib.matrix4_from_translation_rotation(byref(eye_height), byref(turn))
        record_session(cls.lib, cls.path, cls.head_pose)
        cls.recording_log = drain_log(cls.lib)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(WORK_DIR, ignore_errors=True)

    def setUp(self):
        lib = self.lib
        connector = Handle()
        check(lib.world_connector_from_file(byref(connector), self.path.encode()),
              "world_connector_from_file")
        check(lib.world_connector_check_compatible(connector), "world_connector_check_compatible")
        self.reader = Handle()
        check(lib.world_reader_from_connector(byref(self.reader), connector),
              "world_reader_from_connector")
        check(lib.world_connector_destroy(byref(connector)), "world_connector_destroy")
        check(lib.world_reader_read_incremental(self.reader), "world_reader_read_incremental")

    def tearDown(self):
        check(self.lib.world_reader_destroy(byref(self.reader)), "world_reader_destroy")

    def all_time(self, user=USER):
        return UserInTimeRange(user, TIMES[0], HEART_RATE_TIMES[-1])

    def assertRayEqual(self, actual, expected):
        self.assertEqual([actual.origin.x, actual.origin.y, actual.origin.z],
                         [f32(expected.origin.x), f32(expected.origin.y), f32(expected.origin.z)])
        self.assertEqual(
            [actual.direction.x, actual.direction.y, actual.direction.z],
            [f32(expected.direction.x), f32(expected.direction.y), f32(expected.direction.z)])

    def test_recording_without_a_warning(self):
        self.assertEqual(self.recording_log, [])

    def test_versions_and_users(self):
        stream = self.lib.version_low_level_stream()
        data = self.lib.version_tamsil_data()
        self.assertEqual((stream.major, stream.minor, stream.patch, stream.build), (2, 0, 0, 4660))
        self.assertEqual((data.major, data.minor, data.patch, data.build), (4, 0, 0, 4660))
        users = self.lib.world_reader_list_users(self.reader).items()
        self.assertEqual(sorted(users), [USER, OTHER_USER])
        info = self.lib.world_reader_recording_information(self.reader)
        self.assertEqual((info.first, info.last), (0, HEART_RATE_TIMES[-1]))

    def test_latest_gaze_in_a_range(self):
        # (first, last, index of the expected sample or None)
        cases = [
            (TIMES[0], TIMES[-1], STEPS - 1),
            (TIMES[2], TIMES[4], 4),
            (TIMES[4] + 1, TIMES[5] - 1, None),
            (TIMES[3], TIMES[3], 3),
            (-100, -1, None),
        ]
        for first, last, index in cases:
            with self.subTest(first=first, last=last):
                got = self.lib.world_reader_latest_gaze_binocular_for(
                    self.reader, UserInTimeRange(USER, first, last))
                if index is None:
                    self.assertEqual(got.is_some, 0)
                    continue
                self.assertEqual(got.is_some, 1)
                self.assertEqual(got.t.time, TIMES[index])
                self.assertRayEqual(got.t.value.left, gaze_at(index).left)
                self.assertRayEqual(got.t.value.right, gaze_at(index).right)

    def test_head_pose_comes_back_bit_for_bit(self):
        for user, time, x in [(USER, TIMES[-1], 0.0), (OTHER_USER, TIMES[3], 5.0)]:
            with self.subTest(user=user):
                got = self.lib.world_reader_latest_headset_camera_for(self.reader,
                                                                      self.all_time(user))
                self.assertEqual(got.times.items(), [time])
                matrix = list(got.values.data[0].camera_to_world_matrix.m)
                self.assertEqual(matrix[12], x)
                if user == USER:
                    self.assertEqual(matrix, list(self.head_pose.m))

    def test_labels(self):
        labels = self.lib.world_reader_latest_entity_labels_for(self.reader, self.all_time())
        got = {label.meta.entity: (label.label, label.meta.label_len) for label in labels.items()}
        self.assertEqual(got, {e: (text, len(text) + 1) for e, text in LABELS.items()})

    def test_heart_rate_track(self):
        lib = self.lib
        track = TrackHandle()
        check(lib.world_reader_generic_descriptor(self.reader, b"physio", b"heart_rate", 0, USER,
                                                  byref(track)), "world_reader_generic_descriptor")
        self.assertEqual(track.size_of, 4)
        # (first, last, indices of the samples in the range)
        cases = [
            (0, HEART_RATE_TIMES[-1], [0, 1, 2, 3]),
            (1, 500000, [1, 2]),
            (500001, 749999, []),
        ]
        for first, last, indices in cases:
            with self.subTest(first=first, last=last):
                count = c_uint32(99)
                check(lib.world_reader_generic_count(self.reader, track, first, last, byref(count)),
                      "world_reader_generic_count")
                self.assertEqual(count.value, len(indices))
                times = (c_int64 * 4)()
                values = (c_float * 4)()
                check(lib.world_reader_generic_data(self.reader, track, first, last,
                                                    SliceMuti64(times, len(indices)), values),
                      "world_reader_generic_data")
                self.assertEqual(list(times[:len(indices)]), [HEART_RATE_TIMES[i] for i in indices])
                self.assertEqual(list(values[:len(indices)]), [HEART_RATE[i] for i in indices])

    def test_view_turns_the_gaze_into_the_world(self):
        lib = self.lib
        view = Handle()
        check(lib.world_view_for_user(byref(view), USER), "world_view_for_user")
        try:
            check(lib.world_view_scrub_to(view, self.reader, TIMES[0]), "world_view_scrub_to")
            head = lib.world_view_gaze_binocular(view, COORDINATE_SYSTEM_HEAD)
            world = lib.world_view_gaze_binocular(view, COORDINATE_SYSTEM_WORLD)
        finally:
            check(lib.world_view_destroy(byref(view)), "world_view_destroy")
        self.assertEqual((head.is_some, world.is_some), (1, 1))
        self.assertRayEqual(head.t.left, gaze_at(0).left)
        # The head looks along -x: the left eye sits at +z of the head's centre.
        for got, eye_z in [(world.t.left, EYE_X), (world.t.right, -EYE_X)]:
            for actual, expected in [(got.origin.x, 0.0), (got.origin.y, 1.6),
                                     (got.origin.z, eye_z), (got.direction.x, -1.0),
                                     (got.direction.y, 0.0), (got.direction.z, 0.0)]:
                self.assertTrue(math.isclose(actual, expected, abs_tol=1e-6),
                                "%r is not %r" % (actual, expected))

    def test_looked_at_colliders_and_their_labels(self):
        lib = self.lib
        view = Handle()
        check(lib.world_view_for_user(byref(view), USER), "world_view_for_user")
        hits = {}
        try:
            check(lib.world_view_scrub_to(view, self.reader, TIMES[0]), "world_view_scrub_to")
            for with_eye in [LEFT_EYE, RIGHT_EYE, EITHER_EYE, BOTH_EYES]:
                hits[with_eye] = sorted(lib.world_view_looked_at(view, with_eye).items())
        finally:
            check(lib.world_view_destroy(byref(view)), "world_view_destroy")
        self.assertEqual(hits, {LEFT_EYE: [70, 72], RIGHT_EYE: [70], EITHER_EYE: [70, 72],
                                BOTH_EYES: [70]})

        # From a collider to its object, and from the object to its label.
        shapes = lib.world_reader_latest_collider_geometries_for(self.reader, self.all_time())
        object_of = {s.collider_id: s.object_id for s in shapes.values.items()}
        labels = lib.world_reader_latest_entity_labels_for(self.reader, self.all_time())
        label_of = {label.meta.entity: label.label for label in labels.items()}
        self.assertEqual([label_of[object_of[c]] for c in hits[EITHER_EYE]],
                         [b"coffee cup", b"sugar cube"])

    def test_log_reaches_a_python_callback(self):
        lib = self.lib
        drain_log(lib)
        lib.init_logging(LoggerConfiguration(LOG_LEVEL_ERROR, 0))
        track = TrackHandle(size_of=77)
        self.assertEqual(lib.world_reader_generic_descriptor(self.reader, b"physio", b"pulse", 0,
                                                             USER, byref(track)), ERROR_ERROR)
        self.assertEqual(track.size_of, 77)
        records = drain_log(lib)
        self.assertEqual([(level, message) for level, message, _, _ in records],
                         [(LOG_LEVEL_ERROR, "Error in (world_reader_generic_descriptor): "
                                            "Descriptor not in recording.")])
        # The log site, named from the project's root.
        _, _, file, line = records[0]
        self.assertTrue(file.startswith("src/") and line > 0, (file, line))
        self.assertEqual(drain_log(lib), [])

    def test_api_guard_is_the_same_in_two_processes(self):
        guard = self.lib.api_guard()
        self.assertNotEqual(guard, 0)
        self.assertEqual(self.lib.api_guard(), guard)
        self.assertEqual(guard_in_new_process(LIBRARY), guard)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--guard":
        print(load(sys.argv[2]).api_guard())
        sys.exit(0)
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    LIBRARY, WORK_DIR = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
