// The library as a C# program meets it: through P/Invoke under Mono.
//
// The declarations below are written from include/tamsil.h, as a binding
// would hold them. The test records a short eye-tracking session twice, into a
// file and into a delegate, checks that the delegate received the file's
// bytes, and reads the delegate's stream back: the latest gaze in a time
// range, the head pose, the labels of objects, a track of its own (a heart
// rate), and which colliders the gaze hits in a world view, with the objects'
// labels. Several results come back by value (matrices, a quaternion, options,
// slices, versions). It drains the log through a delegate and compares the
// interface's guard value with the one a second process reads.
//
// Usage: mono csharp_session_test.exe WORK_DIR   (libtamsil.so on LD_LIBRARY_PATH)
//        mono csharp_session_test.exe --guard     (prints the guard value)
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;

namespace Tamsil.Tests {

// ---------------------------------------------------------------------------
// Declarations of the C interface

enum Error : uint { Ok = 0, NullPointerPassed = 1, Panic = 2, Error = 3 }
enum LogLevel : uint { Off = 0, Error = 1, Warn = 2, Info = 3 }
enum WellKnownType : uint { Unknown = 0, F32 = 1 }
enum ColliderType : uint { Physical = 1, Trigger = 2 }
enum ShapeType : uint { AABB = 5, Sphere = 6 }
enum CoordinateSystem : uint { World = 0, Head = 1 }
enum LookedAtWith : uint { LeftEye = 0, RightEye = 1, EitherEye = 2, BothEyes = 3 }

[StructLayout(LayoutKind.Sequential)]
struct Vector3f32 {
  public float x, y, z;
  public Vector3f32(float x, float y, float z) { this.x = x; this.y = y; this.z = z; }
}

[StructLayout(LayoutKind.Sequential)]
struct Quaternionf32 {
  public float s;
  public Vector3f32 v;
}

[StructLayout(LayoutKind.Sequential)]
unsafe struct Matrix4f32 {
  public fixed float m[16];
  public float this[int i] { get { fixed (float* p = m) return p[i]; } }
  public float[] ToArray() {
    var copy = new float[16];
    for (int i = 0; i < 16; ++i) copy[i] = this[i];
    return copy;
  }
}

[StructLayout(LayoutKind.Sequential)]
struct Rayf32 {
  public Vector3f32 origin;  // a Point3f32, of the same layout
  public Vector3f32 direction;
  public Rayf32(Vector3f32 origin, Vector3f32 direction) {
    this.origin = origin;
    this.direction = direction;
  }
}

[StructLayout(LayoutKind.Sequential)]
struct Version {
  public byte major, minor, patch;
  public long build;
}

[StructLayout(LayoutKind.Sequential)]
struct LoggerConfiguration {
  public LogLevel log_level;
  public uint max_log_wait_ms;
}

[StructLayout(LayoutKind.Sequential)]
struct LogMessage {
  public LogLevel level;
  public IntPtr message;
  public IntPtr file;
  public uint line;
}

// Every slice: a pointer and an element count.
[StructLayout(LayoutKind.Sequential)]
struct Slice {
  public IntPtr data;
  public ulong len;
  public Slice(IntPtr data, ulong len) { this.data = data; this.len = len; }

  // Copies the elements out: a returned slice points into the handle's memory.
  public T[] Items<T>() where T : struct {
    var items = new T[len];
    int size = Marshal.SizeOf(typeof(T));
    for (int i = 0; i < items.Length; ++i)
      items[i] = (T)Marshal.PtrToStructure(data + i * size, typeof(T));
    return items;
  }
}

[StructLayout(LayoutKind.Sequential)]
struct UserAtTime {
  public ulong user_id;
  public long time;
  public UserAtTime(ulong user, long time) { user_id = user; this.time = time; }
}

[StructLayout(LayoutKind.Sequential)]
struct UserInTimeRange {
  public ulong user_id;
  public long first_inclusive, last_inclusive;
  public UserInTimeRange(ulong user, long first, long last) {
    user_id = user;
    first_inclusive = first;
    last_inclusive = last;
  }
}

[StructLayout(LayoutKind.Sequential)]
struct RecordingInformation {
  public long duration, first, last;
}

[StructLayout(LayoutKind.Sequential)]
struct TrackHandle {
  public ushort size_of;
  public byte _unused1, _unused2;
  public uint id;
}

[StructLayout(LayoutKind.Sequential)]
struct Descriptor {
  public IntPtr cls, prop;
  public ulong entity_id, user;
  public ushort len;
  public WellKnownType well_known_type;
}

[StructLayout(LayoutKind.Sequential)]
struct BinocularGaze {
  public Rayf32 left, right;
}

[StructLayout(LayoutKind.Sequential)]
struct OptionTimeValueBinocularGaze {
  public long time;
  public BinocularGaze value;
  public byte is_some;
}

[StructLayout(LayoutKind.Sequential)]
struct OptionBinocularGaze {
  public BinocularGaze t;
  public byte is_some;
}

[StructLayout(LayoutKind.Sequential)]
struct Optionu32 {
  public uint t;
  public byte is_some;
}

[StructLayout(LayoutKind.Sequential)]
struct EntityLabelID {
  public ulong entity;
  public uint label_len;
}

[StructLayout(LayoutKind.Sequential)]
struct EntityLabel {
  public EntityLabelID meta;
  public IntPtr label;
}

[StructLayout(LayoutKind.Sequential)]
struct Shape {
  public ShapeType shape_type;
  public Vector3f32 point0, point1, point2;
}

[StructLayout(LayoutKind.Sequential)]
struct ColliderShape {
  public ulong collider_id, object_id;
  public ColliderType collider_type;
  public Shape shape;
}

[StructLayout(LayoutKind.Sequential)]
struct ColliderPose {
  public ulong collider_id;
  public Matrix4f32 local_to_world_matrix;
}

// A series: times[i] is the time stamp of values[i].
[StructLayout(LayoutKind.Sequential)]
struct TimesValues {
  public Slice times, values;
}

[UnmanagedFunctionPointer(CallingConvention.Cdecl)]
delegate void LogCallback(LogMessage msg);
[UnmanagedFunctionPointer(CallingConvention.Cdecl)]
delegate void DataCallback(Slice data);

static class Native {
  const string Lib = "tamsil";

  [DllImport(Lib)] public static extern ulong api_guard();
  [DllImport(Lib)] public static extern Version version_low_level_stream();
  [DllImport(Lib)] public static extern Version version_tamsil_data();
  [DllImport(Lib)] public static extern void init_logging(LoggerConfiguration config);
  [DllImport(Lib)] public static extern void process_log_messages(LogCallback f);
  [DllImport(Lib)] public static extern Matrix4f32 matrix4_from_translation(float x, float y, float z);
  [DllImport(Lib)]
  public static extern Matrix4f32 matrix4_from_translation_rotation(ref Vector3f32 translation,
                                                                    ref Quaternionf32 rotation);
  [DllImport(Lib)]
  public static extern Quaternionf32 quaternion_from_angle_axis(float angle_deg, ref Vector3f32 axis);

  [DllImport(Lib)] public static extern Error world_writer_from_uri(out IntPtr context, string uri);
  [DllImport(Lib)]
  public static extern Error world_writer_from_callback(out IntPtr context, DataCallback callback);
  [DllImport(Lib)]
  public static extern Error world_writer_frame_number(IntPtr context, UserAtTime user, ref uint data);
  // A CameraPose is one matrix, camera_to_world_matrix.
  [DllImport(Lib)]
  public static extern Error world_writer_headset_camera(IntPtr context, UserAtTime user,
                                                         ref Matrix4f32 data);
  [DllImport(Lib)]
  public static extern Error world_writer_gaze_binocular(IntPtr context, UserAtTime user,
                                                         ref BinocularGaze data);
  [DllImport(Lib)]
  public static extern Error world_writer_entity_label(IntPtr context, UserAtTime user,
                                                       EntityLabelID entity, string label);
  [DllImport(Lib)]
  public static extern Error world_writer_collider_geometries(IntPtr context, UserAtTime user,
                                                              Slice slice);
  [DllImport(Lib)]
  public static extern Error world_writer_collider_poses(IntPtr context, UserAtTime user, Slice slice);
  [DllImport(Lib)]
  public static extern Error world_writer_generic_descriptor(IntPtr context, Descriptor request,
                                                             out TrackHandle handle);
  [DllImport(Lib)]
  public static extern Error world_writer_generic_data(IntPtr context, TrackHandle handle,
                                                       Slice times, float[] data);
  [DllImport(Lib)] public static extern Error world_writer_handle_io(IntPtr context);
  [DllImport(Lib)] public static extern Error world_writer_flush(IntPtr context);
  [DllImport(Lib)] public static extern Error world_writer_destroy(ref IntPtr context);

  [DllImport(Lib)]
  public static extern Error world_connector_from_file(out IntPtr context, string uri);
  [DllImport(Lib)] public static extern Error world_connector_check_compatible(IntPtr context);
  [DllImport(Lib)] public static extern Error world_connector_destroy(ref IntPtr context);
  [DllImport(Lib)]
  public static extern Error world_reader_from_connector(out IntPtr context, IntPtr connector);
  [DllImport(Lib)] public static extern Error world_reader_read_incremental(IntPtr context);
  [DllImport(Lib)] public static extern Slice world_reader_list_users(IntPtr context);
  [DllImport(Lib)]
  public static extern RecordingInformation world_reader_recording_information(IntPtr context);
  [DllImport(Lib)]
  public static extern OptionTimeValueBinocularGaze world_reader_latest_gaze_binocular_for(
      IntPtr context, UserInTimeRange meta);
  [DllImport(Lib)]
  public static extern TimesValues world_reader_latest_headset_camera_for(IntPtr context,
                                                                          UserInTimeRange meta);
  [DllImport(Lib)]
  public static extern TimesValues world_reader_latest_frame_numbers_for(IntPtr context,
                                                                         UserInTimeRange meta);
  [DllImport(Lib)]
  public static extern Slice world_reader_latest_entity_labels_for(IntPtr context,
                                                                   UserInTimeRange meta);
  [DllImport(Lib)]
  public static extern TimesValues world_reader_latest_collider_geometries_for(
      IntPtr context, UserInTimeRange meta);
  [DllImport(Lib)]
  public static extern Error world_reader_generic_descriptor(IntPtr context, string cls, string prop,
                                                             ulong id, ulong user,
                                                             ref TrackHandle handle);
  [DllImport(Lib)]
  public static extern Error world_reader_generic_count(IntPtr context, TrackHandle handle,
                                                        long first_inclusive, long last_inclusive,
                                                        out uint count);
  [DllImport(Lib)]
  public static extern Error world_reader_generic_data(IntPtr context, TrackHandle handle,
                                                       long first_inclusive, long last_inclusive,
                                                       Slice times, [In, Out] float[] data);
  [DllImport(Lib)] public static extern Error world_reader_destroy(ref IntPtr context);

  [DllImport(Lib)] public static extern Error world_view_for_user(out IntPtr context, ulong user);
  [DllImport(Lib)]
  public static extern Error world_view_scrub_to(IntPtr context, IntPtr reader, long time);
  [DllImport(Lib)]
  public static extern OptionBinocularGaze world_view_gaze_binocular(IntPtr context,
                                                                     CoordinateSystem system);
  [DllImport(Lib)] public static extern Optionu32 world_view_frame_number(IntPtr context);
  [DllImport(Lib)] public static extern Slice world_view_looked_at(IntPtr context, LookedAtWith with_eye);
  [DllImport(Lib)] public static extern Error world_view_destroy(ref IntPtr context);
}

// ---------------------------------------------------------------------------
// A small test runner

class CheckFailed : Exception {
  public CheckFailed(string message) : base(message) {}
}

static class Check {
  public static void Ok(Error error, string what) {
    if (error != Error.Ok) throw new CheckFailed(what + " returned " + error);
  }
  public static void Equal<T>(T expected, T actual, string what) {
    if (!EqualityComparer<T>.Default.Equals(expected, actual))
      throw new CheckFailed(what + ": expected " + expected + ", got " + actual);
  }
  public static void Sequence<T>(IEnumerable<T> expected, IEnumerable<T> actual, string what) {
    if (!expected.SequenceEqual(actual))
      throw new CheckFailed(what + ": expected [" + string.Join(", ", expected) + "], got [" +
                            string.Join(", ", actual) + "]");
  }
  public static void Near(double expected, double actual, string what) {
    if (Math.Abs(expected - actual) > 1e-6)
      throw new CheckFailed(what + ": expected " + expected + ", got " + actual);
  }
  public static void Ray(Rayf32 expected, Rayf32 actual, string what) {
    Sequence(new[] {expected.origin.x, expected.origin.y, expected.origin.z, expected.direction.x,
                    expected.direction.y, expected.direction.z},
             new[] {actual.origin.x, actual.origin.y, actual.origin.z, actual.direction.x,
                    actual.direction.y, actual.direction.z},
             what);
  }
}

// ---------------------------------------------------------------------------
// The recorded session

static class Session {
  public const ulong User = 1;
  public const long StepUs = 11111;  // 90 Hz
  public const int Steps = 10;
  public const float EyeX = 0.032f;
  public static readonly long[] HeartRateTimes = {0, 250000, 500000, 750000};
  public static readonly float[] HeartRate = {61.5f, 62.0f, 63.25f, 64.0f};
  public static readonly Dictionary<ulong, string> Labels =
      new Dictionary<ulong, string> {{7, "coffee cup"}, {8, "sugar bowl"}, {9, "sugar cube"}};

  public static long Time(int step) { return step * StepUs; }

  // The eyes look ahead, a little lower at each step.
  public static BinocularGaze Gaze(int step) {
    float dy = -0.01f * step;
    return new BinocularGaze {
        left = new Rayf32(new Vector3f32(-EyeX, 0, 0), new Vector3f32(0, dy, -1)),
        right = new Rayf32(new Vector3f32(EyeX, 0, 0), new Vector3f32(0, dy, -1))};
  }

  // The head stands at eye height, turned by 90 degrees about the vertical
  // axis, so that it looks along -x.
  public static Matrix4f32 HeadPose() {
    var up = new Vector3f32(0, 1, 0);
    Quaternionf32 turn = Native.quaternion_from_angle_axis(90, ref up);
    var eye = new Vector3f32(0, 1.6f, 0);
    return Native.matrix4_from_translation_rotation(ref eye, ref turn);
  }

  // Colliders placed in the world by their poses: 70 straight ahead (both
  // eyes hit it), 71 ahead of an unturned head (no eye does), 72 in line with
  // the left eye only.
  static ColliderShape Box(ulong collider, ulong obj, float extent) {
    return new ColliderShape {
        collider_id = collider, object_id = obj, collider_type = ColliderType.Physical,
        shape = new Shape {shape_type = ShapeType.AABB,
                           point1 = new Vector3f32(extent, extent, extent)}};
  }
  static readonly ColliderShape[] Shapes = {
      Box(70, 7, 1.0f),
      new ColliderShape {collider_id = 71, object_id = 8, collider_type = ColliderType.Trigger,
                         shape = new Shape {shape_type = ShapeType.Sphere,
                                            point1 = new Vector3f32(0.3f, 0, 0)}},
      Box(72, 9, 0.02f),
  };
  static readonly Vector3f32[] Places = {new Vector3f32(-2, 1.6f, 0), new Vector3f32(0, 1.6f, -2),
                                         new Vector3f32(-3, 1.6f, EyeX)};

  // Pins the array for the call that gets a slice of it.
  static Error WithSlice<T>(T[] items, Func<Slice, Error> call) {
    var pin = GCHandle.Alloc(items, GCHandleType.Pinned);
    try {
      return call(new Slice(pin.AddrOfPinnedObject(), (ulong)items.Length));
    } finally {
      pin.Free();
    }
  }

  public static void Record(IntPtr writer) {
    var start = new UserAtTime(User, 0);
    foreach (var label in Labels)
      Check.Ok(Native.world_writer_entity_label(writer, start,
                                                new EntityLabelID {entity = label.Key}, label.Value),
               "world_writer_entity_label");
    Check.Ok(WithSlice(Shapes, s => Native.world_writer_collider_geometries(writer, start, s)),
             "world_writer_collider_geometries");
    var poses = new ColliderPose[Shapes.Length];
    for (int i = 0; i < poses.Length; ++i) {
      poses[i].collider_id = Shapes[i].collider_id;
      poses[i].local_to_world_matrix =
          Native.matrix4_from_translation(Places[i].x, Places[i].y, Places[i].z);
    }
    Check.Ok(WithSlice(poses, s => Native.world_writer_collider_poses(writer, start, s)),
             "world_writer_collider_poses");

    Matrix4f32 head = HeadPose();
    for (int i = 0; i < Steps; ++i) {
      var at = new UserAtTime(User, Time(i));
      uint frame = (uint)(500 + i);
      BinocularGaze gaze = Gaze(i);
      Check.Ok(Native.world_writer_frame_number(writer, at, ref frame), "world_writer_frame_number");
      Check.Ok(Native.world_writer_headset_camera(writer, at, ref head),
               "world_writer_headset_camera");
      Check.Ok(Native.world_writer_gaze_binocular(writer, at, ref gaze),
               "world_writer_gaze_binocular");
      Check.Ok(Native.world_writer_handle_io(writer), "world_writer_handle_io");
    }

    IntPtr cls = Marshal.StringToHGlobalAnsi("physio"), prop = Marshal.StringToHGlobalAnsi("heart_rate");
    try {
      var request = new Descriptor {cls = cls, prop = prop, user = User, len = 4,
                                    well_known_type = WellKnownType.F32};
      TrackHandle track;
      Check.Ok(Native.world_writer_generic_descriptor(writer, request, out track),
               "world_writer_generic_descriptor");
      Check.Ok(WithSlice(HeartRateTimes,
                         t => Native.world_writer_generic_data(writer, track, t, HeartRate)),
               "world_writer_generic_data");
    } finally {
      Marshal.FreeHGlobal(cls);
      Marshal.FreeHGlobal(prop);
    }
    Check.Ok(Native.world_writer_flush(writer), "world_writer_flush");
  }
}

// ---------------------------------------------------------------------------
// The tests

static class Program {
  static string workDir;
  static IntPtr reader;
  static readonly List<LogMessageCopy> drained = new List<LogMessageCopy>();

  struct LogMessageCopy {
    public LogLevel level;
    public string message, file;
    public uint line;
  }

  // Kept in a field: the library holds on to the function pointer during the call.
  static readonly LogCallback collect = msg => drained.Add(new LogMessageCopy {
      level = msg.level, message = Marshal.PtrToStringAnsi(msg.message),
      file = Marshal.PtrToStringAnsi(msg.file), line = msg.line});

  static List<LogMessageCopy> DrainLog() {
    drained.Clear();
    Native.process_log_messages(collect);
    return new List<LogMessageCopy>(drained);
  }

  static UserInTimeRange AllTime() {
    return new UserInTimeRange(Session.User, 0, Session.HeartRateTimes.Last());
  }

  // The callback writer's stream, gathered by a delegate.
  static MemoryStream received;
  static readonly List<ulong> callLengths = new List<ulong>();
  static readonly DataCallback onData = data => {
    callLengths.Add(data.len);
    var bytes = new byte[data.len];
    Marshal.Copy(data.data, bytes, 0, bytes.Length);
    received.Write(bytes, 0, bytes.Length);
  };

  static void RecordsIntoAFileAndADelegateAlike() {
    string filePath = Path.Combine(workDir, "file.tamsil");
    IntPtr fileWriter;
    Check.Ok(Native.world_writer_from_uri(out fileWriter, filePath), "world_writer_from_uri");
    Session.Record(fileWriter);
    Check.Ok(Native.world_writer_destroy(ref fileWriter), "world_writer_destroy");
    Check.Equal(IntPtr.Zero, fileWriter, "the destroyed file writer's handle");

    received = new MemoryStream();
    IntPtr callbackWriter;
    Check.Ok(Native.world_writer_from_callback(out callbackWriter, onData),
             "world_writer_from_callback");
    Check.Sequence(new ulong[] {4, 4, 4, 4}, callLengths, "calls before the first sample");
    Session.Record(callbackWriter);
    Check.Ok(Native.world_writer_destroy(ref callbackWriter), "world_writer_destroy");

    byte[] fromFile = File.ReadAllBytes(filePath);
    Check.Equal(fromFile.Length, (int)received.Length, "length of the delegate's stream");
    Check.Sequence(fromFile, received.ToArray(), "the delegate's stream");
    Check.Equal(0, DrainLog().Count, "log records while recording");
    File.WriteAllBytes(Path.Combine(workDir, "callback.tamsil"), received.ToArray());
  }

  static void OpenTheDelegatesStream() {
    IntPtr connector;
    Check.Ok(Native.world_connector_from_file(out connector, Path.Combine(workDir, "callback.tamsil")),
             "world_connector_from_file");
    Check.Ok(Native.world_connector_check_compatible(connector), "world_connector_check_compatible");
    Check.Ok(Native.world_reader_from_connector(out reader, connector), "world_reader_from_connector");
    Check.Ok(Native.world_connector_destroy(ref connector), "world_connector_destroy");
    Check.Ok(Native.world_reader_read_incremental(reader), "world_reader_read_incremental");
  }

  static void VersionsUsersAndTimeSpan() {
    Version stream = Native.version_low_level_stream(), data = Native.version_tamsil_data();
    Check.Sequence(new long[] {2, 0, 0, 4660},
                   new long[] {stream.major, stream.minor, stream.patch, stream.build},
                   "stream format version");
    Check.Sequence(new long[] {4, 0, 0, 4660},
                   new long[] {data.major, data.minor, data.patch, data.build}, "data layer version");
    Check.Sequence(new ulong[] {Session.User}, Native.world_reader_list_users(reader).Items<ulong>(),
                   "users");
    RecordingInformation info = Native.world_reader_recording_information(reader);
    Check.Sequence(new long[] {0, Session.HeartRateTimes.Last()}, new long[] {info.first, info.last},
                   "first and last time stamps");
  }

  static void MathResultsByValue() {
    var up = new Vector3f32(0, 1, 0);
    Quaternionf32 q = Native.quaternion_from_angle_axis(90, ref up);
    double half = Math.Sqrt(0.5);
    Check.Near(half, q.s, "quaternion s");
    Check.Near(0, q.v.x, "quaternion x");
    Check.Near(half, q.v.y, "quaternion y");
    Check.Near(0, q.v.z, "quaternion z");
    float[] m = Native.matrix4_from_translation(1.5f, -2, 3.25f).ToArray();
    Check.Sequence(new float[] {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5f, -2, 3.25f, 1}, m,
                   "translation matrix");
  }

  static void LatestGazeInARange() {
    // first, last, index of the expected sample (-1: none)
    long[,] cases = {{Session.Time(0), Session.Time(9), 9},
                     {Session.Time(2), Session.Time(4), 4},
                     {Session.Time(4) + 1, Session.Time(5) - 1, -1},
                     {-100, -1, -1}};
    for (int c = 0; c < cases.GetLength(0); ++c) {
      string what = "gaze in [" + cases[c, 0] + ", " + cases[c, 1] + "]";
      var got = Native.world_reader_latest_gaze_binocular_for(
          reader, new UserInTimeRange(Session.User, cases[c, 0], cases[c, 1]));
      int index = (int)cases[c, 2];
      Check.Equal(index < 0 ? 0 : 1, (int)got.is_some, what + " is present");
      if (index < 0) continue;
      Check.Equal(Session.Time(index), got.time, what + " time");
      Check.Ray(Session.Gaze(index).left, got.value.left, what + " left");
      Check.Ray(Session.Gaze(index).right, got.value.right, what + " right");
    }
  }

  static void HeadPoseAndFrameNumbers() {
    TimesValues head = Native.world_reader_latest_headset_camera_for(reader, AllTime());
    Check.Sequence(new[] {Session.Time(9)}, head.times.Items<long>(), "head pose time");
    Check.Sequence(Session.HeadPose().ToArray(), head.values.Items<Matrix4f32>()[0].ToArray(),
                   "head pose");
    TimesValues frames = Native.world_reader_latest_frame_numbers_for(
        reader, new UserInTimeRange(Session.User, 0, Session.Time(3)));
    Check.Sequence(new[] {Session.Time(3)}, frames.times.Items<long>(), "frame number time");
    Check.Sequence(new uint[] {503}, frames.values.Items<uint>(), "frame number");
  }

  static Dictionary<ulong, string> LabelsByEntity() {
    return Native.world_reader_latest_entity_labels_for(reader, AllTime())
        .Items<EntityLabel>()
        .ToDictionary(l => l.meta.entity, l => Marshal.PtrToStringAnsi(l.label));
  }

  static void Labels() {
    var labels = Native.world_reader_latest_entity_labels_for(reader, AllTime()).Items<EntityLabel>();
    Check.Sequence(Session.Labels.OrderBy(p => p.Key).Select(p => p.Key + "=" + p.Value +
                                                                  "/" + (p.Value.Length + 1)),
                   labels.OrderBy(l => l.meta.entity)
                       .Select(l => l.meta.entity + "=" + Marshal.PtrToStringAnsi(l.label) + "/" +
                                    l.meta.label_len),
                   "labels");
  }

  static void HeartRateTrack() {
    var track = new TrackHandle();
    Check.Ok(Native.world_reader_generic_descriptor(reader, "physio", "heart_rate", 0, Session.User,
                                                    ref track),
             "world_reader_generic_descriptor");
    Check.Equal((ushort)4, track.size_of, "element size");
    // first, last, first index, count
    long[,] cases = {{0, 750000, 0, 4}, {1, 500000, 1, 2}, {500001, 749999, 0, 0}};
    for (int c = 0; c < cases.GetLength(0); ++c) {
      string what = "heart rate in [" + cases[c, 0] + ", " + cases[c, 1] + "]";
      int from = (int)cases[c, 2], n = (int)cases[c, 3];
      uint count;
      Check.Ok(Native.world_reader_generic_count(reader, track, cases[c, 0], cases[c, 1], out count),
               "world_reader_generic_count");
      Check.Equal((uint)n, count, what + " count");
      var times = new long[4];
      var values = new float[4];
      var pin = GCHandle.Alloc(times, GCHandleType.Pinned);
      try {
        Check.Ok(Native.world_reader_generic_data(reader, track, cases[c, 0], cases[c, 1],
                                                  new Slice(pin.AddrOfPinnedObject(), (ulong)n),
                                                  values),
                 "world_reader_generic_data");
      } finally {
        pin.Free();
      }
      Check.Sequence(Session.HeartRateTimes.Skip(from).Take(n), times.Take(n), what + " times");
      Check.Sequence(Session.HeartRate.Skip(from).Take(n), values.Take(n), what + " values");
    }
  }

  static void ViewGazeAndLookedAt() {
    IntPtr view;
    Check.Ok(Native.world_view_for_user(out view, Session.User), "world_view_for_user");
    try {
      Check.Ok(Native.world_view_scrub_to(view, reader, Session.Time(0)), "world_view_scrub_to");
      Optionu32 frame = Native.world_view_frame_number(view);
      Check.Equal(1, (int)frame.is_some, "frame number shown");
      Check.Equal(500u, frame.t, "frame number");
      OptionBinocularGaze head = Native.world_view_gaze_binocular(view, CoordinateSystem.Head);
      Check.Equal(1, (int)head.is_some, "head gaze shown");
      Check.Ray(Session.Gaze(0).left, head.t.left, "head gaze left");
      // The head looks along -x: the left eye sits at +z of the head's centre.
      OptionBinocularGaze world = Native.world_view_gaze_binocular(view, CoordinateSystem.World);
      Check.Equal(1, (int)world.is_some, "world gaze shown");
      Rayf32[] rays = {world.t.left, world.t.right};
      float[] eyeZ = {Session.EyeX, -Session.EyeX};
      for (int i = 0; i < 2; ++i) {
        Check.Near(0, rays[i].origin.x, "world origin x");
        Check.Near(1.6, rays[i].origin.y, "world origin y");
        Check.Near(eyeZ[i], rays[i].origin.z, "world origin z");
        Check.Near(-1, rays[i].direction.x, "world direction x");
        Check.Near(0, rays[i].direction.z, "world direction z");
      }

      var expected = new Dictionary<LookedAtWith, ulong[]> {
          {LookedAtWith.LeftEye, new ulong[] {70, 72}}, {LookedAtWith.RightEye, new ulong[] {70}},
          {LookedAtWith.EitherEye, new ulong[] {70, 72}}, {LookedAtWith.BothEyes, new ulong[] {70}}};
      foreach (var e in expected)
        Check.Sequence(e.Value, Native.world_view_looked_at(view, e.Key).Items<ulong>().OrderBy(x => x),
                       "looked at with " + e.Key);

      // From a collider to its object, and from the object to its label.
      ulong[] hit = Native.world_view_looked_at(view, LookedAtWith.EitherEye).Items<ulong>();
      var objectOf = Native.world_reader_latest_collider_geometries_for(reader, AllTime())
                         .values.Items<ColliderShape>()
                         .ToDictionary(s => s.collider_id, s => s.object_id);
      var labels = LabelsByEntity();
      Check.Sequence(new[] {"coffee cup", "sugar cube"},
                     hit.Select(c => labels[objectOf[c]]).OrderBy(l => l), "labels looked at");
    } finally {
      Check.Ok(Native.world_view_destroy(ref view), "world_view_destroy");
    }
  }

  static void LogReachesADelegate() {
    DrainLog();
    Native.init_logging(new LoggerConfiguration {log_level = LogLevel.Error});
    var track = new TrackHandle {size_of = 77};
    Check.Equal(Error.Error, Native.world_reader_generic_descriptor(reader, "physio", "pulse", 0,
                                                                    Session.User, ref track),
                "an unknown track");
    Check.Equal((ushort)77, track.size_of, "the handle of an unknown track");
    var lines = DrainLog();
    Check.Sequence(new[] {"Error/Error in (world_reader_generic_descriptor): Descriptor not in recording."},
                   lines.Select(l => l.level + "/" + l.message), "log");
    // The log site, named from the project's root.
    if (!lines[0].file.StartsWith("src/") || lines[0].line == 0)
      throw new CheckFailed("log site " + lines[0].file + ":" + lines[0].line);
    Check.Equal(0, DrainLog().Count, "records left after draining");
  }

  static void ApiGuardIsTheSameInTwoProcesses() {
    ulong guard = Native.api_guard();
    if (guard == 0) throw new CheckFailed("api_guard is 0");
    Check.Equal(guard, Native.api_guard(), "a second call");
    var start = new ProcessStartInfo(Process.GetCurrentProcess().MainModule.FileName,
                                     "\"" + typeof(Program).Assembly.Location + "\" --guard") {
        UseShellExecute = false, RedirectStandardOutput = true};
    using (var other = Process.Start(start)) {
      string output = other.StandardOutput.ReadToEnd();
      other.WaitForExit();
      Check.Equal(0, other.ExitCode, "the second process's exit code");
      Check.Equal(guard, ulong.Parse(output.Trim()), "the second process's guard");
    }
  }

  static int Main(string[] args) {
    if (args.Length == 1 && args[0] == "--guard") {
      Console.WriteLine(Native.api_guard());
      return 0;
    }
    if (args.Length != 1) {
      Console.Error.WriteLine("usage: csharp_session_test.exe WORK_DIR");
      return 2;
    }
    workDir = args[0];
    if (Directory.Exists(workDir)) Directory.Delete(workDir, true);
    Directory.CreateDirectory(workDir);
    Native.init_logging(new LoggerConfiguration {log_level = LogLevel.Warn});

    Action[] alone = {MathResultsByValue, ApiGuardIsTheSameInTwoProcesses,
                      RecordsIntoAFileAndADelegateAlike, OpenTheDelegatesStream};
    // These read the recording that the last two made.
    Action[] reading = {VersionsUsersAndTimeSpan, LatestGazeInARange, HeadPoseAndFrameNumbers,
                        Labels, HeartRateTrack, ViewGazeAndLookedAt, LogReachesADelegate};
    int passed = 0, failed = 0;
    foreach (Action test in alone.Concat(reading)) {
      try {
        if (reading.Contains(test) && reader == IntPtr.Zero)
          throw new CheckFailed("no recording to read");
        test();
        Console.WriteLine("ok " + test.Method.Name);
        ++passed;
      } catch (Exception e) {
        Console.WriteLine("FAILED " + test.Method.Name + ": " + e.Message);
        ++failed;
      }
    }
    if (reader != IntPtr.Zero) Native.world_reader_destroy(ref reader);
    if (failed == 0) Directory.Delete(workDir, true);
    Console.WriteLine(passed + " passed, " + failed + " failed");
    return failed == 0 ? 0 : 1;
  }
}

}  // namespace Tamsil.Tests
