// Checks the page's script library before Emscripten links it, so that a
// slip in it stops the build with a line that says where:
//   node check_page_script.mjs LIBRARY.js INDEX.html STAMP
// The library must parse as JavaScript, every library function must be
// written `function (...) {...}` (Emscripten names a function by rewriting
// that header; an arrow function would be misnamed), and every id in its
// VelmPage.ids must be an element of index.html. STAMP is written when all
// holds.
import { readFileSync, writeFileSync } from "node:fs";
import vm from "node:vm";

const [libraryFile, pageFile, stampFile] = process.argv.slice(2);
const source = readFileSync(libraryFile, "utf8");
const problems = [];

let script;
try {
  script = new vm.Script(source, { filename: libraryFile });
} catch (e) {
  console.error(`${libraryFile}: ${e.message}\n${e.stack.split("\n").slice(0, 3).join("\n")}`);
  process.exit(1);
}

// Runs the library's top level with Emscripten's mergeInto stood in for.
const library = {};
script.runInNewContext({
  LibraryManager: { library },
  mergeInto: (into, entries) => Object.assign(into, entries),
});

for (const [name, value] of Object.entries(library)) {
  if (typeof value === "function" && !/^function\s*\(/.test(value.toString())) {
    problems.push(`${name} is not written "function (...) {...}"`);
  }
  if (name.includes("__deps")) {
    for (const dep of value) {
      if (dep.startsWith("$") && !(dep in library)) problems.push(`${name} names ${dep}, which the library lacks`);
    }
  }
}

const page = readFileSync(pageFile, "utf8");
const ids = new Set([...page.matchAll(/\sid="([^"]+)"/g)].map((m) => m[1]));
const wanted = library.$VelmPage?.ids;
if (!wanted) problems.push("the library has no $VelmPage.ids");
for (const [name, id] of Object.entries(wanted ?? {})) {
  if (!ids.has(id)) problems.push(`VelmPage.ids.${name} is "${id}", which ${pageFile} has no element for`);
}

if (problems.length > 0) {
  console.error(`${libraryFile}:\n  ${problems.join("\n  ")}`);
  process.exit(1);
}
writeFileSync(stampFile, "checked\n");
