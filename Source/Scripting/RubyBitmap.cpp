// SK::KIV and SK::KIV::BitMap: script access to the image library's bitmaps.
// Integer arguments are converted by the interpreter in the trampolines, before
// any C++ object lives, after the receiver's bitmap was checked.
#include <ruby.h>

#include <limits>
#include <new>

#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVMacBitmap.h"
#include "Scripting/RubyInternal.h"

namespace {

// What a script BitMap points to. The pointer is empty between allocation and initialize, and
// again after release or destroy; RequireBitmap is the gate that turns this state into a Ruby
// error.
struct RbBitMap {
  std::shared_ptr<KIVMacBitmap> bitmap;
};

void FreeBitmap(void* pointer) { delete static_cast<RbBitMap*>(pointer); }
size_t BitmapSize(const void*) { return sizeof(RbBitMap); }

// The flag lets the collector call FreeBitmap in the middle of its sweep, so neither that function
// nor what it destroys may call into Ruby.
const rb_data_type_t kBitmapType = {
    "SK::KIV::BitMap", {nullptr, FreeBitmap, BitmapSize, nullptr, {nullptr}}, nullptr, nullptr,
    RUBY_TYPED_FREE_IMMEDIATELY};

VALUE s_bitmapClass = Qnil;

// The conversion may run a script's to_str, which can raise. The function has the signature
// rb_protect wants.
VALUE CheckString(VALUE value) { return rb_check_string_type(value); }

// The String of an argument, or nil when it converts to none; never raises.
__attribute__((no_sanitize_address)) VALUE StringOrNil(VALUE value) {
  // A Symbol counts as no string, even if a script has given it a to_str.
  if (SYMBOL_P(value)) return Qnil;
  int state = 0;
  VALUE string = rb_protect(CheckString, value, &state);
  if (state) {
    // Without this the swallowed exception would stay behind as the interpreter's current error.
    rb_set_errinfo(Qnil);
    return Qnil;
  }
  return string;
}

// The argument must already be a String, as StringOrNil returns it. The length comes from Ruby, so
// zero bytes inside the text are kept.
std::string Bytes(VALUE string) { return std::string(RSTRING_PTR(string), static_cast<size_t>(RSTRING_LEN(string))); }

// A script rectangle (left, top, width, height) as the library's exclusive one;
// false when it does not fit 32 bits, which no bitmap reaches anyway.
bool ToRect(long left, long top, long width, long height, KIVRect& rect) {
  // The script's 10, 20, 30, 40 becomes the rectangle 10, 20, 40, 60. With left 2147483000 and
  // width 1000 the right edge would be 2147484000, above the 32-bit limit of 2147483647, so the
  // answer is false and rect stays untouched.
  long long right = static_cast<long long>(left) + width;
  long long bottom = static_cast<long long>(top) + height;
  auto fits = [](long long v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
  };
  if (!fits(left) || !fits(top) || !fits(right) || !fits(bottom)) return false;
  rect = KIVRect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                 static_cast<int32_t>(bottom));
  return true;
}

// Sizes are pulled to the nearest limit where ToRect refuses: 3000000000 becomes 2147483647.
int32_t Clamp32(long value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Checks nothing. The caller must have passed RequireBitmap or hold an object that initialize has
// just filled.
KIVMacBitmap& Bitmap(VALUE self) { return *static_cast<RbBitMap*>(RTYPEDDATA_DATA(self))->bitmap; }

VALUE Initialize(VALUE self, long width, long height) {
  RbBitMap* holder = static_cast<RbBitMap*>(RTYPEDDATA_DATA(self));
  // The holder gets a bitmap whatever the size, so an object made with 0, 0 still passes
  // RequireBitmap; Create is skipped for it. The new bitmap is finished before it replaces the old
  // one, so a throw leaves the holder as it was.
  auto bitmap = std::make_shared<KIVMacBitmap>(0);
  if (width > 0 && height > 0) bitmap->Create(Clamp32(width), Clamp32(height), 24, 0);
  holder->bitmap = std::move(bitmap);
  return Qnil;
}

VALUE Load(VALUE object, VALUE path) {
  int status = 0;
  KIVMacBitmap* loaded = KIVMacLoadImageFromPath(Bytes(path).c_str(), 0, &status);
  // Takes ownership before the status is looked at, so a bitmap that came back together with an
  // error status is freed as well.
  std::shared_ptr<KIVMacBitmap> bitmap(loaded);
  if (!bitmap || status != 0) SkThrowRuntime("unable to load bitmap");
  static_cast<RbBitMap*>(RTYPEDDATA_DATA(object))->bitmap = std::move(bitmap);
  return object;
}

VALUE Dup(VALUE self) {
  KIVMacBitmap& source = Bitmap(self);
  VALUE arguments[2] = {INT2NUM(source.width), INT2NUM(source.height)};
  // The copy is made through the script-level new, so it gets its holder and a bitmap of the
  // source's size from the usual path: a 640 by 480 source calls new(640, 480). It is of the base
  // class even when the receiver's class is a subclass.
  VALUE copy = SkProtectedCall(s_bitmapClass, rb_intern("new"), 2, arguments);
  if (!Bitmap(copy).CopyPixelsFrom(source)) SkThrowRuntime("unable to dupliate bitmap (Copy failed)");
  return copy;
}

}  // namespace

SK_RUBY_ENTRY VALUE sk_bitmap_alloc(VALUE klass) {
  // Memory for the holder comes after the wrapping, and without a C++ throw, which must not pass
  // through Ruby's C frames. An object can therefore exist without a holder, which is why
  // RequireBitmap tests for both.
  VALUE object = TypedData_Wrap_Struct(klass, &kBitmapType, nullptr);
  RbBitMap* holder = new (std::nothrow) RbBitMap();
  if (!holder) rb_raise(rb_eRuntimeError, "exception newing RbBitMap");
  RTYPEDDATA_DATA(object) = holder;
  return object;
}

// The receiver's holder; raises "no bitmap allocated" when it is empty.
__attribute__((no_sanitize_address)) static RbBitMap* RequireBitmap(VALUE self) {
  // A wrong type raises a TypeError. Both raises jump out without running C++ destructors, so call
  // this while no such object is alive in the caller.
  RbBitMap* holder = static_cast<RbBitMap*>(rb_check_typeddata(self, &kBitmapType));
  if (!holder || !holder->bitmap) rb_raise(rb_eRuntimeError, "no bitmap allocated");
  return holder;
}

// Runs the expression inside SkRubyGuard and raises its outcome only here, when the C++ objects of
// the lambda are gone. A pending jump goes first, then a stored error. The macro ends in a return,
// so it must be the last statement of a function, and an expression with a bare comma needs its
// own parentheses.
#define SK_BITMAP_CALL(expression)                                                            \
  VALUE sk_error_ = Qnil;                                                                     \
  int sk_jump_ = 0;                                                                           \
  VALUE sk_result_ = SkRubyGuard([&]() -> VALUE { return (expression); }, &sk_error_, &sk_jump_); \
  if (sk_jump_ != 0) rb_jump_tag(sk_jump_);                                                   \
  if (!NIL_P(sk_error_)) rb_exc_raise(sk_error_);                                             \
  return sk_result_;

SK_RUBY_ENTRY VALUE sk_kiv_rgb(VALUE, VALUE red, VALUE green, VALUE blue) {
  // Only the low eight bits count: 256 becomes 0 and -1 becomes 255.
  unsigned long r = static_cast<unsigned long>(NUM2LONG(red)) & 0xFF;
  unsigned long g = static_cast<unsigned long>(NUM2LONG(green)) & 0xFF;
  unsigned long b = static_cast<unsigned long>(NUM2LONG(blue)) & 0xFF;
  // Red sits in bits 24 to 31, green in 16 to 23, blue in 0 to 7, and bits 8 to 15 stay zero. So
  // rgb(1, 2, 3) is 0x01020003, or 16908291.
  return ULONG2NUM((r << 24) | (g << 16) | b);
}

SK_RUBY_ENTRY VALUE sk_bitmap_initialize(VALUE self, VALUE width, VALUE height) {
  rb_check_typeddata(self, &kBitmapType);
  long w = NUM2LONG(width);
  long h = NUM2LONG(height);
  SK_BITMAP_CALL(Initialize(self, w, h))
}

SK_RUBY_ENTRY VALUE sk_bitmap_load(VALUE, VALUE path) {
  // The object starts with a 0 by 0 bitmap that Load replaces. If the path or the file is no good,
  // the raise leaves the object to the collector.
  VALUE zero[2] = {INT2FIX(0), INT2FIX(0)};
  // Always the base class, also when called on a subclass.
  VALUE object = rb_class_new_instance(2, zero, s_bitmapClass);
  VALUE string = StringOrNil(path);
  if (NIL_P(string)) rb_raise(rb_eRuntimeError, "unable to convert image path argument to string");
  SK_BITMAP_CALL(Load(object, string))
}

SK_RUBY_ENTRY VALUE sk_bitmap_release(VALUE self) {
  RbBitMap* holder = static_cast<RbBitMap*>(rb_check_typeddata(self, &kBitmapType));
  // Drops this object's share of the bitmap. On an empty holder the reset does nothing, so a
  // second release raises no error.
  SK_BITMAP_CALL((holder->bitmap.reset(), Qnil))
}

SK_RUBY_ENTRY VALUE sk_bitmap_destroy(VALUE self) {
  RbBitMap* holder = static_cast<RbBitMap*>(rb_check_typeddata(self, &kBitmapType));
  // Unlike release, this disposes of the bitmap explicitly before letting go of it. The casts give
  // both branches the same type, and an empty holder skips the Dispose.
  SK_BITMAP_CALL((holder->bitmap ? (void)holder->bitmap->Dispose() : (void)0, holder->bitmap.reset(), Qnil))
}

// After release or destroy, width and height raise instead of answering 0.
SK_RUBY_ENTRY VALUE sk_bitmap_width(VALUE self) { return INT2NUM(RequireBitmap(self)->bitmap->width); }
SK_RUBY_ENTRY VALUE sk_bitmap_height(VALUE self) { return INT2NUM(RequireBitmap(self)->bitmap->height); }

SK_RUBY_ENTRY VALUE sk_bitmap_dup(VALUE self) {
  // Called for its raise alone, because Dup reads the bitmap unchecked.
  RequireBitmap(self);
  SK_BITMAP_CALL(Dup(self))
}

SK_RUBY_ENTRY VALUE sk_bitmap_save_jpeg(VALUE self, VALUE path, VALUE quality, VALUE subsample) {
  RbBitMap* holder = RequireBitmap(self);
  VALUE string = StringOrNil(path);
  if (NIL_P(string)) rb_raise(rb_eRuntimeError, "unable to convert image path argument to string");
  int q = NUM2INT(quality);
  // Ruby's truth rule applies: only nil and false are false, so a 0 passed here counts as true.
  bool chroma = RTEST(subsample);
  // The writer's status is not the script's business: a missing folder raises nothing.
  SK_BITMAP_CALL((holder->bitmap->SaveJPEG(Bytes(string).c_str(), q, 0, false, chroma, true), self))
}

SK_RUBY_ENTRY VALUE sk_bitmap_fillrect(VALUE self, VALUE left, VALUE top, VALUE width, VALUE height, VALUE colour) {
  RbBitMap* holder = RequireBitmap(self);
  long l = NUM2LONG(left), t = NUM2LONG(top), w = NUM2LONG(width), h = NUM2LONG(height);
  uint32_t c = static_cast<uint32_t>(NUM2ULONG(colour));
  // A lambda called on the spot lets several statements stand where the macro takes one
  // expression.
  SK_BITMAP_CALL(([&]() -> VALUE {
    KIVRect rect;
    // A rectangle outside 32 bits draws nothing and raises nothing; the script gets self back as
    // usual.
    if (ToRect(l, t, w, h, rect)) holder->bitmap->FillRect(rect, c);
    return self;
  }()))
}

SK_RUBY_ENTRY VALUE sk_bitmap_stretchdraw_into(VALUE self, VALUE destination, VALUE left, VALUE top, VALUE width,
                                            VALUE height) {
  RbBitMap* holder = RequireBitmap(self);
  // The destination goes through the same two checks as the receiver, so a released bitmap on
  // either side raises before the numbers are converted.
  RbBitMap* target = static_cast<RbBitMap*>(rb_check_typeddata(destination, &kBitmapType));
  if (!target || !target->bitmap) rb_raise(rb_eRuntimeError, "no bitmap allocated");
  long l = NUM2LONG(left), t = NUM2LONG(top), w = NUM2LONG(width), h = NUM2LONG(height);
  SK_BITMAP_CALL(([&]() -> VALUE {
    KIVRect rect;
    if (ToRect(l, t, w, h, rect)) holder->bitmap->DrawRectInto(target->bitmap.get(), rect);
    return self;
  }()))
}

SK_RUBY_ENTRY VALUE sk_bitmap_rotate(VALUE self, VALUE code) {
  RbBitMap* holder = RequireBitmap(self);
  int rotation = NUM2INT(code);
  // The library's own result is dropped and self returned, so a script can chain calls.
  SK_BITMAP_CALL((holder->bitmap->Rotate(rotation), self))
}

SK_RUBY_ENTRY VALUE sk_bitmap_scalebox(VALUE self, VALUE box, VALUE quality) {
  RbBitMap* holder = RequireBitmap(self);
  int32_t side = Clamp32(NUM2LONG(box));
  bool high = RTEST(quality);
  SK_BITMAP_CALL((holder->bitmap->ScaleToFit(side, high), self))
}

SK_RUBY_ENTRY VALUE sk_bitmap_scale(VALUE self, VALUE width, VALUE height, VALUE quality) {
  RbBitMap* holder = RequireBitmap(self);
  int32_t w = Clamp32(NUM2LONG(width)), h = Clamp32(NUM2LONG(height));
  bool high = RTEST(quality);
  SK_BITMAP_CALL((holder->bitmap->Scale(w, h, high), self))
}

SK_RUBY_ENTRY VALUE sk_bitmap_drawtext(VALUE self, VALUE font, VALUE size, VALUE colour, VALUE text, VALUE x, VALUE y,
                                    VALUE width, VALUE unused) {
  RbBitMap* holder = RequireBitmap(self);
  // Both texts are converted before the numbers, so a bad font name is reported ahead of a bad
  // size or position.
  VALUE fontString = StringOrNil(font);
  if (NIL_P(fontString)) rb_raise(rb_eRuntimeError, "unable to convert font name argument to string");
  VALUE textString = StringOrNil(text);
  if (NIL_P(textString)) rb_raise(rb_eRuntimeError, "unable to convert text argument to string");
  // Size, position and width are cut to 16 bits, so they hold -32768 to 32767.
  int16_t points = static_cast<int16_t>(NUM2LONG(size));
  uint32_t packed = static_cast<uint32_t>(NUM2ULONG(colour));
  int16_t left = static_cast<int16_t>(NUM2LONG(x));
  int16_t top = static_cast<int16_t>(NUM2LONG(y));
  // The argument after this one is converted and thrown away, so a value that is no number still
  // raises there.
  int16_t across = static_cast<int16_t>(NUM2LONG(width));
  (void)static_cast<int16_t>(NUM2LONG(unused));
  SK_BITMAP_CALL(
      (holder->bitmap->DrawText(Bytes(fontString), points, packed, Bytes(textString), left, top, across), self))
}

void SkInitBitmapClass(VALUE module) {
  VALUE kiv = rb_define_module_under(module, "KIV");
  // Makes rgb callable on the module itself, and as a private method where the module is included.
  rb_define_module_function(kiv, "rgb", sk_kiv_rgb, 3);
  s_bitmapClass = rb_define_class_under(kiv, "BitMap", rb_cObject);
  // Subclasses inherit the allocator, so their objects carry a holder as well.
  rb_define_alloc_func(s_bitmapClass, sk_bitmap_alloc);
  rb_define_singleton_method(s_bitmapClass, "load", sk_bitmap_load, 1);
  // The counts leave out self: drawtext below is registered with 8 for a function of nine
  // parameters.
  rb_define_method(s_bitmapClass, "initialize", sk_bitmap_initialize, 2);
  rb_define_method(s_bitmapClass, "release", sk_bitmap_release, 0);
  rb_define_method(s_bitmapClass, "destroy", sk_bitmap_destroy, 0);
  rb_define_method(s_bitmapClass, "width", sk_bitmap_width, 0);
  rb_define_method(s_bitmapClass, "height", sk_bitmap_height, 0);
  rb_define_method(s_bitmapClass, "dup", sk_bitmap_dup, 0);
  rb_define_method(s_bitmapClass, "save_jpeg", sk_bitmap_save_jpeg, 3);
  rb_define_method(s_bitmapClass, "fillrect", sk_bitmap_fillrect, 5);
  rb_define_method(s_bitmapClass, "stretchdraw_into", sk_bitmap_stretchdraw_into, 5);
  rb_define_method(s_bitmapClass, "rotate", sk_bitmap_rotate, 1);
  rb_define_method(s_bitmapClass, "scalebox", sk_bitmap_scalebox, 2);
  rb_define_method(s_bitmapClass, "scale", sk_bitmap_scale, 3);
  rb_define_method(s_bitmapClass, "drawtext", sk_bitmap_drawtext, 8);
}
