// Shared by the program's map pages: a Leaflet map whose tiles come from the
// program (the query "tiles" names the address template, "attribution" the words
// the tile server asks to be shown). Tiles that cannot be loaded leave the plain
// background, and the program names the reason through skTileProblem().
function skQuery(name) {
  var m = new RegExp("[?&]" + name + "=([^&]*)").exec(window.location.search);
  return m ? decodeURIComponent(m[1]) : "";
}

function skTileTemplate() { return skQuery("tiles"); }

function skMakeMap(id) {
  if (typeof L === "undefined") return null;
  var map = L.map(id, {worldCopyJump: true}).setView([20, 0], 2);
  // Plain words: a link would take the map's own view away from the map.
  map.attributionControl.setPrefix("Leaflet");
  var tiles = skTileTemplate();
  if (tiles) {
    var layer = L.tileLayer(tiles, {maxZoom: 19, attribution: skEscape(skQuery("attribution"))});
    // A tile that could not be loaded leaves the plain background, not a broken image.
    layer.on("tileerror", function (e) { e.tile.style.display = "none"; e.tile.skFailed = true; });
    layer.addTo(map);
  }
  return map;
}

function skEscape(text) {
  var d = document.createElement("div");
  d.textContent = text;
  return d.innerHTML;
}

// The program's words on why the tiles are missing; "" takes them away.
function skTileProblem(text) {
  var box = document.getElementById("sk-tile-problem");
  if (!box) {
    box = document.createElement("div");
    box.id = "sk-tile-problem";
    box.setAttribute("role", "status");
    box.style.cssText = "position:absolute;left:8px;right:8px;bottom:24px;z-index:1001;padding:6px 8px;" +
        "background:rgba(255,255,255,0.92);border:1px solid #b0b8bd;border-radius:3px;" +
        "font:12px sans-serif;color:#333;text-align:center;display:none";
    document.body.appendChild(box);
  }
  box.textContent = text;
  box.style.display = text ? "block" : "none";
}

// How many tiles the map shows (loaded pictures only).
function skTilesShown() {
  var n = 0;
  document.querySelectorAll("img.leaflet-tile").forEach(function (t) {
    if (!t.skFailed && t.complete && t.naturalWidth > 0) ++n;
  });
  return n;
}

function skReady() {
  window.setTimeout(function () { alert("load_complete"); }, 0);
}
