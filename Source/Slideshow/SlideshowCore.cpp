/*
 * Runs a slide show as a state machine advanced by repeated on_idle calls, after begin has chosen
 * the first photo and the delay. A pass first acts on a finished transition, then loads the next
 * bitmap, then hands it over once its time has come. Fade timelines report back through
 * on_transition_completed, which lets the machine move on. Keys mostly change the next index and
 * the due time, and the following idle pass does the work. m_current_idx names the photo handed
 * over last, m_next_idx the one to load after it.
 */
#include "Slideshow/SlideshowCore.h"

#include <utility>

#include "Foundation/SKLog.h"

namespace {

constexpr unsigned kSpace = 0x20, kRight = 0xff53, kLeft = 0xff51, kBackSpace = 0xff08, kEscape = 0xff1b;
constexpr unsigned kKPAdd = 0xffab, kKPSubtract = 0xffad, kKP0 = 0xffb0, kDelete = 0xffff;

// The digit 0-9 a key stands for, or -1.
int DigitOf(unsigned keyval) {
  if (keyval >= '0' && keyval <= '9') return static_cast<int>(keyval - '0');
  // The keypad digits are consecutive keysyms, so 0xffb7 gives 7.
  if (keyval >= kKP0 && keyval <= kKP0 + 9) return static_cast<int>(keyval - kKP0);
  return -1;
}

}  // namespace

// The data, parameters and stage are kept by reference and must outlive the core.
SlideshowCore::SlideshowCore(SlideshowData& data, SlideshowParams& params, SlideshowStageOps& stage,
                             std::function<double()> clock, std::function<bool()> capsLock, bool colorClassCentric)
    : m_data(data),
      m_params(params),
      m_stage(stage),
      m_clock(std::move(clock)),
      m_capsLock(std::move(capsLock)),
      m_colorClassCentric(colorClassCentric) {}

bool SlideshowCore::begin() {
  m_delay = m_params.wait_for_key() ? kForever : static_cast<double>(m_params.delay_seconds());
  m_next_idx = m_data.start_index();
  if (m_data.count() <= 0) return false;
  // An unusable start index is replaced by the next selected photo after it; when the search finds
  // none, the show does not start.
  if (m_next_idx < 0 || m_next_idx >= m_data.count() || !m_data.is_selected(m_next_idx)) {
    int found = find_next_index(m_next_idx, m_params.loop());
    if (found < 0) return false;
    m_next_idx = found;
  }
  return true;
}

// Searches strictly after start and, when wrapping, tries start itself last. With 4 photos and
// start 2 the order is 3, 0, 1, 2, so a lone selected photo finds itself again. The examined count
// ends the search even if start is out of range.
int SlideshowCore::find_next_index(int start, bool wrap) {
  const int n = m_data.count();
  if (n <= 0) return -1;
  int p = start;
  for (int examined = 0; examined < n; ++examined) {
    ++p;
    if (p >= n) {
      if (!wrap) return -1;
      p = 0;
    }
    if (p == start) return m_data.is_selected(p) ? p : -1;
    if (m_data.is_selected(p)) return p;
  }
  return -1;
}

// The mirror of find_next_index: from start 1 of 4 with wrapping the order is 0, 3, 2, 1.
int SlideshowCore::find_previous_index(int start, bool wrap) {
  const int n = m_data.count();
  if (n <= 0) return -1;
  int p = start;
  for (int examined = 0; examined < n; ++examined) {
    if (p <= 0) {
      if (!wrap) return -1;
      p = n;
    }
    --p;
    if (p == start) return m_data.is_selected(p) ? p : -1;
    if (m_data.is_selected(p)) return p;
  }
  return -1;
}

bool SlideshowCore::time_to_show_next() {
  // Caps Lock holds a timed show. It does not hold back the first photo, nor a step by key, which
  // sets m_next_time to 0.
  if (!m_params.wait_for_key() && !m_before_first && m_next_time != 0 && m_capsLock && m_capsLock()) return false;
  return m_clock() >= m_next_time;
}

void SlideshowCore::preload_next() {
  // One preload per chosen photo: advance and step_back clear the flag when they pick a new index.
  if (m_preloaded) return;
  int width = 0, height = 0;
  m_stage.image_area(&width, &height);
  m_data.preload(m_next_idx, width, height, m_stage.display_profile_id());
  m_preloaded = true;
}

void SlideshowCore::show_next(bool newBitmap) {
  if (newBitmap) {
    // No timeline has run before the first photo, so nothing else would report completion and let
    // on_idle enter START.
    if (transition_state == START) m_transition_done = true;
  } else {
    m_stage.set_opacity(255);
  }
  m_current_idx = m_next_idx;
}

void SlideshowCore::advance() {
  int found = find_next_index(m_next_idx, m_params.loop());
  if (found >= 0) {
    m_next_idx = found;
    m_preloaded = false;
  } else {
    // Nothing follows, but the last photo still gets its full delay: the quit begins when the next
    // due time is reached.
    do_quit_transition = true;
    m_next_idx = -1;
  }
  m_next_time = m_clock() + kForever;
}

void SlideshowCore::step_back() {
  // Counts from the photo handed over, because m_next_idx is already past it: with 5 showing and 6
  // next, this picks 4.
  int found = find_previous_index(m_current_idx, m_params.loop());
  if (found >= 0) {
    m_next_idx = found;
    m_preloaded = false;
    do_quit_transition = false;
  }
  m_next_time = m_clock() + kForever;
}

void SlideshowCore::stop_transition() {
  if (!m_stage.is_transition_playing()) return;
  m_stage.stop_timelines();
  // The next bitmap will appear without a fade. Clearing new_image_ready makes that state wait for
  // a bitmap handed over after the stop.
  transition_state = SLAM_VISIBLE;
  m_transition_done = true;
  new_image_ready = false;
}

void SlideshowCore::load_text() {
  if (m_params.render_text() && m_current_idx >= 0) m_stage.set_caption(m_data.caption(m_current_idx, m_params.text()));
}

bool SlideshowCore::texture_or_quit() {
  if (m_stage.load_texture()) return true;
  SKLog("SlideshowImpl::on_idle() texture load failed, quitting...");
  done = true;
  m_stage.quit();
  return false;
}

bool SlideshowCore::on_idle() {
  if (done || user_abort) {
    m_stage.quit();
    return false;
  }
  // A case that returns ends the pass, so at most one state change happens per pass; a case that
  // breaks goes on to the loading below.
  if (m_transition_done) {
    switch (transition_state) {
      case START:
        if (!new_image_ready) break;
        if (!texture_or_quit()) return false;
        load_text();
        if (m_params.fade()) {
          m_stage.start_fade_in();
          m_transition_done = false;
        } else {
          m_transition_done = true;
        }
        transition_state = FADE_IN;
        return true;
      case FADE_IN:
        if (!m_params.fade()) m_stage.set_opacity(255);
        new_image_ready = false;
        m_transition_done = true;
        // The delay starts once the photo is fully visible: a fade ending at 10 s with a delay of
        // 2 s makes the next one due at 12 s.
        m_next_time = m_clock() + m_delay;
        transition_state = VISIBLE;
        return true;
      case VISIBLE:
        // advance has already moved m_next_idx on, so the two are equal when a loop holds one
        // selected photo; it then stays up without fading.
        if (!((new_image_ready && m_current_idx != m_next_idx) || m_quitting)) break;
        if (m_params.fade()) {
          m_stage.start_fade_out();
          m_transition_done = false;
        } else {
          m_transition_done = true;
        }
        transition_state = FADE_OUT;
        return true;
      case FADE_OUT:
        if (m_quitting) {
          m_stage.set_opacity(0);
          // The loop is left on the next pass, which finds done set.
          done = true;
          return true;
        }
        if (!new_image_ready) break;
        if (!texture_or_quit()) return false;
        load_text();
        if (m_params.fade()) {
          m_stage.start_fade_in();
          m_transition_done = false;
        } else {
          m_transition_done = true;
        }
        new_image_ready = false;
        transition_state = FADE_IN;
        return true;
      case SLAM_VISIBLE:
        if (!new_image_ready) break;
        // Hidden during the swap so that the old photo is not seen with the new caption.
        m_stage.set_opacity(0);
        if (!texture_or_quit()) return false;
        load_text();
        m_stage.set_opacity(255);
        m_transition_done = true;
        new_image_ready = false;
        m_next_time = m_clock() + m_delay;
        transition_state = VISIBLE;
        return true;
    }
  }

  preload_next();
  // Sources that load ahead are asked as soon as no bitmap is waiting, others when the photo is
  // due. A null result is simply tried again on a later pass.
  if (!m_bmap && (m_data.load_ahead() || (time_to_show_next() && !do_quit_transition))) {
    m_reported_idx = -1;
    int width = 0, height = 0;
    m_stage.image_area(&width, &height);
    m_bmap = m_data.load(m_next_idx, width, height, m_stage.display_profile_id(), &m_reported_idx);
    // The data may deliver a different photo than asked; its index is adopted and a pending end of
    // the show is cancelled.
    if (m_reported_idx != -1) {
      m_next_idx = m_reported_idx;
      do_quit_transition = false;
      m_reported_idx = -1;
    }
  }
  if (time_to_show_next()) {
    // A nonzero time means the timer ran out rather than a key being pressed, so the direction is
    // forward again.
    if (m_next_time != 0) is_advancing = true;
    if (do_quit_transition) {
      m_quitting = true;
    } else if (m_bmap) {
      // The order matters: show_next copies m_next_idx before advance replaces it, and m_bmap is
      // released last to make room for the next load.
      show_next(m_bmap != m_current_bmap);
      new_image_ready = true;
      m_before_first = false;
      m_current_bmap = m_bmap;
      advance();
      m_bmap.reset();
    }
  }
  return true;
}

void SlideshowCore::on_fade_in_frame(double progress) {
  m_stage.set_opacity(static_cast<int>(255.0 * progress));
}

void SlideshowCore::on_fade_out_frame(double progress) {
  m_stage.set_opacity(static_cast<int>((1.0 - progress) * 255.0));
}

void SlideshowCore::on_user_abort() {
  done = true;
  user_abort = true;
}

// While the old photo fades out m_current_idx already names the new one, so a mark would land on a
// photo not yet seen.
bool SlideshowCore::markable() { return m_current_idx >= 0 && !m_stage.is_transition_playing(); }

void SlideshowCore::mark_digit(int n, bool colorClassMode) {
  if (colorClassMode)
    m_data.set_color_class(m_current_idx, static_cast<short>(n));
  else
    m_data.set_rating(m_current_idx, static_cast<short>(n));
  load_text();
}

void SlideshowCore::on_key_event(unsigned keyval, bool control) {
  // Control inverts the preference: with it off, a plain 3 sets the rating and Control+3 the
  // colour class; with it on, the reverse.
  const bool colorClassMode = control != m_colorClassCentric;
  const int digit = DigitOf(keyval);
  if (keyval == kSpace || keyval == kRight) {
    if (m_stage.is_transition_playing()) {
      stop_transition();
      if (is_advancing) {
        // Finishes the interrupted step instead of skipping a photo. While 3 fades to 4, current
        // is 4 and next is 5; going back to 4 shows it at once.
        m_next_idx = m_current_idx;
        do_quit_transition = false;
      }
    }
    is_advancing = true;
    m_next_time = 0;
  } else if (keyval == kLeft || keyval == kBackSpace) {
    if (m_stage.is_transition_playing()) {
      stop_transition();
      // An interrupted backward step is completed at once; an interrupted forward step is undone
      // by going to the photo before the current one.
      if (!is_advancing) {
        m_next_idx = m_current_idx;
        do_quit_transition = false;
      } else {
        step_back();
        is_advancing = false;
      }
    } else {
      step_back();
      is_advancing = false;
    }
    m_next_time = 0;
  } else if (keyval == kEscape) {
    on_user_abort();
  } else if (keyval == '+' || keyval == '=' || keyval == kKPAdd) {
    if (markable()) {
      m_data.set_tag(m_current_idx, true);
      load_text();
    }
  } else if (keyval == '-' || keyval == '_' || keyval == kKPSubtract) {
    if (markable()) {
      m_data.set_tag(m_current_idx, false);
      load_text();
    }
  } else if (keyval == 'T' || keyval == 't') {
    if (markable()) {
      m_data.set_tag(m_current_idx, !m_data.tag(m_current_idx));
      load_text();
    }
  } else if (digit == 5) {
    if (m_current_idx >= 0) mark_digit(5, colorClassMode);
  } else if (digit >= 0 && digit <= 4) {
    if (markable()) mark_digit(digit, colorClassMode);
  } else if (digit >= 6 && digit <= 8) {
    // Digits 6 to 8 exist as colour classes but not as ratings; 9 does nothing.
    if (markable() && colorClassMode) mark_digit(digit, true);
  } else if (keyval == 'D' || keyval == 'd' || keyval == kDelete) {
    if (markable()) {
      // The index searches pass over the photo from now on, and the zero due time moves the show
      // along.
      m_data.set_selected(m_current_idx, false);
      m_next_time = 0;
    }
  }
}
