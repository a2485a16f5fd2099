// Evaluation contexts against the running interpreter: results and errors both
// ways, the query handshake, termination and the value conversions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "RubyTestSupport.h"

using rubytest::Error;
using rubytest::FunctionHandler;
using rubytest::Value;

namespace {

// Queues Ruby text in RubyContext objects and checks what comes back to C++. EvalAsync queues a
// text, and WaitResult gives the last value or throws the script's error. In the other direction a
// script calls query on its context, which stays pending until the C++ side runs the context's
// handler and hands back the results. Local variables belong to one context, but the $sk_ globals
// are shared by the whole interpreter, so each test uses names of its own.
[[maybe_unused]] const testing::Environment* const kBridge = testing::AddGlobalTestEnvironment(new rubytest::BridgeEnvironment);

// Returns a fixed text when nothing is thrown, so a missing exception shows up as a failed
// comparison.
std::string ThrownText(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(RubyContext, ErrorTransport) {
  RubyContext context;
  // Eval returns text, and a result that is not a string gives an empty one. The value itself can
  // still be fetched with WaitResult.
  EXPECT_EQ(context.Eval("2"), "");
  const RubyQueryParam& two = context.WaitResult();
  EXPECT_EQ(two.tag(), RubyQueryParam::DT_INT64);
  EXPECT_EQ(two.to_int64(), 2);

  // Three texts, one wait: the third's value.
  context.EvalAsync("$sk_a = 1");
  context.EvalAsync("$sk_a += 1");
  context.EvalAsync("$sk_a * 10");
  // $sk_a goes from 1 to 2, and 2 * 10 is 20, so the texts ran in the order they were queued and
  // in one interpreter.
  EXPECT_EQ(context.WaitResult().to_int64(), 20);

  // An error queued before 2: thrown twice, 2 never runs, then new code works.
  // The raising text waits for a file made after both are queued; otherwise a
  // busy machine may see it fail first, and the second EvalAsync throws instead.
  const std::string gate = sktest::MakeTempDir("gate") + "/open";
  context.EvalAsync("$sk_b = :before; sleep 0.01 until File.exist?('" + gate + "'); raise 'x'");
  context.EvalAsync("$sk_b = :after; 2");
  sktest::WriteFile(gate, "");
  EXPECT_EQ(ThrownText([&] { context.WaitResult(); }), "x");
  EXPECT_EQ(ThrownText([&] { context.WaitResult(); }), "x");
  context.EvalAsync("3");
  EXPECT_EQ(context.WaitResult().to_int64(), 3);
  // Still "before": the second text, which would have set :after, was dropped along with the
  // error.
  EXPECT_EQ(context.Eval("$sk_b.to_s"), "before");

  // An uncollected error is thrown by the next EvalAsync, which then queues nothing.
  context.EvalAsync("raise 'y'");
  // Waits for the script to end without collecting its error, which leaves the error for the next
  // EvalAsync.
  context.WaitEvalComplete();
  EXPECT_EQ(ThrownText([&] { context.EvalAsync("4"); }), "y");
  context.EvalAsync("5");
  EXPECT_EQ(context.WaitResult().to_int64(), 5);

  // Locals live from text to text of one context only.
  context.Eval("sk_local = 7");
  EXPECT_EQ(context.Eval("sk_local.to_s"), "7");
  // Error evaluates in a context other than this one, where sk_local was never assigned.
  EXPECT_NE(Error("sk_local").find("undefined local variable"), std::string::npos);
}

TEST(RubyContext, QueryHandshake) {
  // Holds copies of the arguments, so they can be checked after the handler has returned.
  std::vector<std::vector<RubyQueryParam>> seen;
  FunctionHandler handler([&](const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) {
    seen.push_back(params);
    // The first argument selects the behaviour. A name not listed below, such as "none" or "args",
    // leaves results empty.
    const std::string& name = params[0].getstr();
    // A C++ exception in the handler reaches the script as a RuntimeError with the same message,
    // so Ruby code can rescue it.
    if (name == "bad") throw std::runtime_error("bad");
    if (name == "two") {
      results.emplace_back(int64_t{1});
      results.emplace_back("b");
    }
    if (name == "hash") {
      RubyQueryParam hash;
      hash.set_empty_hash();
      (*hash.gethash())["k"] = RubyQueryParam(int64_t{1});
      results.push_back(hash);
    }
    if (name == "echo") results.push_back(params[1]);
  });
  RubyContext context;
  context.SetQueryHandler(&handler);
  EXPECT_EQ(context.Eval("begin; Thread.current[:sk_context].query(['bad']); rescue RuntimeError => e; e.message; end"), "bad");
  // The number of results shapes the answer: none gives nil, two give an Array, and a single one
  // is returned as itself, as the echoed Array shows. A single hash arrives as nil.
  EXPECT_EQ(context.Eval("Thread.current[:sk_context].query(['none']).inspect"), "nil");
  EXPECT_EQ(context.Eval("Thread.current[:sk_context].query(['two']).inspect"), "[1, \"b\"]");
  EXPECT_EQ(context.Eval("Thread.current[:sk_context].query(['hash']).inspect"), "nil");
  EXPECT_EQ(context.Eval("Thread.current[:sk_context].query(['echo', [1, [2.5, 'x']]]).inspect"), "[1, [2.5, \"x\"]]");
  // Forgets the earlier queries, so that the size checked below counts just the next one.
  seen.clear();
  context.Eval("Thread.current[:sk_context].query(['args', {'a' => 1}, :sym])");
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_EQ(seen[0].size(), 3u);
  EXPECT_EQ(seen[0][1].fetch("a").tag(), RubyQueryParam::DT_INT64);
  EXPECT_EQ(seen[0][1].fetch("a").to_int64(), 1);
  // A Symbol arrives as a plain string.
  EXPECT_EQ(seen[0][2].getstr(), "sym");
  // A query that is not an Array is the interpreter's TypeError, and changes nothing.
  EXPECT_NE(Error("Thread.current[:sk_context].query('x')", &handler).find("Array"), std::string::npos);
  EXPECT_EQ(context.Eval("Thread.current[:sk_context].query(['two']).size.to_s"), "2");
  // No handler.
  EXPECT_EQ(Error("Thread.current[:sk_context].query(['x'])"), "RubyToCppQuery::dispatch: no cpp handler assigned to this context");
}

TEST(RubyContext, TerminateDuringAQueryAndEvalInMidQuery) {
  // The handler of one context evaluates into another, and refuses its own.
  RubyContext other;
  RubyContext context;
  std::string sameContext, otherContext;
  FunctionHandler handler([&](const std::vector<RubyQueryParam>&, std::vector<RubyQueryParam>& results) {
    // The refusal is caught inside the handler; if it escaped, the script would get an error in
    // place of "done".
    sameContext = ThrownText([&] { context.EvalAsync("1"); });
    // This only returns if the interpreter can run another context's text while the first script
    // is still waiting for its answer.
    otherContext = other.Eval("'other'");
    results.emplace_back("done");
  });
  context.SetQueryHandler(&handler);
  EXPECT_EQ(context.Eval("Thread.current[:sk_context].query(['q'])"), "done");
  EXPECT_EQ(sameContext, "Can't eval into RubyContext in mid-query.");
  EXPECT_EQ(otherContext, "other");

  // Nobody serves the query: Terminate fails it.
  auto waiting = std::make_unique<RubyContext>();
  // The script rescues the failure and leaves its text in a global, where the watcher context can
  // read it after this one has been terminated.
  waiting->EvalAsync("$sk_t = begin; Thread.current[:sk_context].query(['never']); 'answered'; rescue => e; e.message; end");
  RubyContext watcher;
  // Wait (generously) until the script has posted its query.
  for (int i = 0; i < 6000 && waiting->Data()->query.state != RubyToCppQuery::kPending; ++i) usleep(10000);
  ASSERT_EQ(waiting->Data()->query.state, RubyToCppQuery::kPending);
  waiting->Terminate();
  std::string text;
  for (int i = 0; i < 600 && text.empty(); ++i) {
    // nil.to_s is empty, so empty text means that the script has not assigned $sk_t yet. The limit
    // is 600 waits of 100 ms.
    text = watcher.Eval("$sk_t.to_s");
    if (text.empty()) usleep(100000);
  }
  EXPECT_EQ(text, "RubyContext is terminating.");
}

TEST(RubyContext, TimedWaitRunsOutAndTheResultStillArrives) {
  RubyContext context;
  context.EvalAsync("sleep 3; 42");
  // False means only that the time ran out: the script sleeps on, and WaitResult below still gets
  // 42.
  EXPECT_FALSE(context.WaitEvalComplete(0.5));
  EXPECT_EQ(context.WaitResult().to_int64(), 42);
  EXPECT_TRUE(context.WaitEvalComplete(0.5));
}

TEST(RubyContext, ConversionTable) {
  // Covers both ends of the 64-bit range and 2**62, the first value that 64-bit Ruby keeps as a
  // Bignum. An object whose to_s raises becomes an empty string, and one whose to_s returns no
  // String becomes a fixed error text.
  struct Case {
    const char* code;
    int tag;
    const char* text;  // getstr, or the number as text
  } cases[] = {
      {"nil", RubyQueryParam::DT_NIL, "0"},
      {"true", RubyQueryParam::DT_BOOL, "1"},
      {"0x7fffffffffffffff", RubyQueryParam::DT_INT64, "9223372036854775807"},
      {"-0x8000000000000000", RubyQueryParam::DT_INT64, "-9223372036854775808"},
      {"2**62", RubyQueryParam::DT_INT64, "4611686018427387904"},
      {"'12ab'", RubyQueryParam::DT_STRING, "12ab"},
      {":sym", RubyQueryParam::DT_STRING, "sym"},
      {"1.5", RubyQueryParam::DT_DOUBLE, "1"},
      {"Object.new.tap { |o| def o.to_s; raise 'no'; end }", RubyQueryParam::DT_STRING, ""},
      {"\"caf\\u00e9\"", RubyQueryParam::DT_STRING, "caf\xc3\xa9"},
      {"Object.new.tap { |o| def o.to_s; 5; end }", RubyQueryParam::DT_STRING,
       "Unexpected string conversion error. (RubyQueryParam::construct_from_ruby_value)"},
      {"-(2**63)", RubyQueryParam::DT_INT64, "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    RubyQueryParam v = Value(c.code);
    EXPECT_EQ(v.tag(), c.tag) << c.code;
    if (c.tag == RubyQueryParam::DT_STRING) {
      EXPECT_EQ(v.getstr(), c.text) << c.code;
    } else {
      // Numbers are compared after to_int64, so 1.5 is listed as "1" and true as "1"; the tag
      // check above tells them apart.
      EXPECT_EQ(std::to_string(v.to_int64()), c.text) << c.code;
    }
  }
  // A Bignum past 64 bits: the interpreter's RangeError text.
  EXPECT_EQ(Error("2**63"),
            "rubycontext_pop_and_notify_eval_complete: exception: construct_query_param_from_ruby_value: bignum too "
            "big to convert into `long long'");
  // Nested arrays and hashes with keys by to_s; a self-containing Array is refused, not a crash.
  RubyQueryParam nested = Value("[1, [2, ['x']], {1 => :a, nil => 2}]");
  ASSERT_EQ(nested.getvec().size(), 3u);
  EXPECT_EQ(nested.getvec()[1].getvec()[1].getvec()[0].getstr(), "x");
  EXPECT_EQ(nested.getvec()[2].fetch("1").getstr(), "a");
  // The key nil becomes "", because nil.to_s is empty, just as the key 1 becomes "1".
  EXPECT_EQ(nested.getvec()[2].fetch("").to_int64(), 2);
  EXPECT_NE(Error("a = []; a << a").find("nesting too deep"), std::string::npos);
}

TEST(RubyContext, StringLiteralsArriveByteForByteAndNeverRun) {
  // The text with a nul is built with its length of 8; from a bare pointer it would end after
  // "nul".
  const std::string texts[] = {
      "plain",
      "it's \"quoted\"",
      "back\\slash \\' \\\\",
      "#{$sk_ran = true}#$sk_ran #@x",
      std::string("nul\0byte", 8),
      "caf\xc3\xa9 \xe2\x82\xac",
      "line\nend\r\t",
      "\xff\xfe not UTF-8",
      "'); $sk_ran = true; ('",
  };
  RubyContext context;
  for (const std::string& text : texts) {
    context.EvalAsync(ruby_string_literal(text));
    EXPECT_EQ(context.WaitResult().getstr(), text);
    // Holds for the bytes that are not valid UTF-8 too, as force_encoding changes the label and
    // not the bytes.
    EXPECT_EQ(context.Eval(ruby_string_literal(text) + ".encoding.to_s"), "UTF-8");
  }
  // A global that was never assigned is nil, so neither an interpolation nor the text that tries
  // to close the literal was run.
  EXPECT_EQ(context.Eval("$sk_ran.inspect"), "nil");
}

TEST(RubyContext, ManyThreadsWithQueries) {
  // One handler serves all the threads at once and needs no lock, because it keeps no state and
  // touches only its arguments.
  FunctionHandler handler([](const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) {
    results.emplace_back(params[1].to_int64() * 2);
  });
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // An exception that left the thread's function would end the program, so it is counted as
        // a wrong answer.
        try {
          RubyContext context;
          context.SetQueryHandler(&handler);
          // i stays below 200, so no two evaluations share a number. For t = 3 and i = 5, n is
          // 3005, the handler answers 6010 and the script returns 6011; an answer meant for
          // another context would not fit.
          int n = t * 1000 + i;
          context.EvalAsync("Thread.current[:sk_context].query(['double', " + std::to_string(n) + "]) + 1");
          if (context.WaitResult().to_int64() != 2 * n + 1) ++wrong;
        } catch (const std::exception&) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
