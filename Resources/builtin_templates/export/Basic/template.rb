# Gallery template "Basic": index pages of thumbnails, one page per photo with
# its caption, and JPEG copies scaled by the program. Every text taken from the
# photos is escaped for HTML before it is written. A photo the program cannot
# draw is left out and named in `skipped`; the gallery is written into a folder
# of its own beside the pages and moved in only when whole, so a failed export
# leaves the folder as it found it.
require 'fileutils'

module SK
  module ExportTemplates
    module Basic
      FIELDS = [
        ['title', 'Gallery title:', 'edit', 'Gallery'],
        ['caption', 'Caption:', 'edit', '{caption}'],
        ['image_size', 'Image size (pixels):', 'edit', '800'],
        ['thumb_size', 'Thumbnail size (pixels):', 'edit', '160'],
        ['per_page', 'Thumbnails per page:', 'edit', '20'],
        ['jpeg_quality', 'JPEG quality (0-100):', 'edit', '80']
      ].freeze

      def self.whole(value, name, range)
        text = value.to_s.strip
        raise "#{name} must be a whole number, not \"#{text}\"." unless text =~ /\A\d+\z/
        number = text.to_i
        raise "#{name} must lie between #{range.first} and #{range.last}." unless range.cover?(number)
        number
      end

      class Exporter
        def initialize(bridge, folder, values)
          @bridge = bridge
          @folder = folder
          @title = values['title'].to_s
          @caption = values['caption'].to_s
          @size = Basic.whole(values['image_size'], 'The image size', 32..8000)
          @thumb = Basic.whole(values['thumb_size'], 'The thumbnail size', 16..1000)
          @per_page = Basic.whole(values['per_page'], 'The number of thumbnails per page', 1..500)
          @quality = Basic.whole(values['jpeg_quality'], 'The JPEG quality', 0..100)
          @skipped = []
        end

        # "name: reason" of each photo left out of the last run.
        attr_reader :skipped

        def h(text)
          SK::Html.escape(text)
        end

        def page_name(page)
          page == 1 ? 'index.html' : "index#{page}.html"
        end

        def photo_page(i)
          format('photo%04d.html', i)
        end

        # Writes the gallery; answers the number of photos in it. Raises, leaving
        # nothing behind, when no photo can be drawn or a page cannot be written.
        def run
          made = !File.directory?(@folder)
          FileUtils.mkdir_p(@folder)
          @stage = File.join(@folder, '.gallery-being-written')
          FileUtils.rm_rf(@stage)
          Dir.mkdir(@stage)
          begin
            count = @bridge.num_export_images.to_i
            photos = []
            (1..count).each do |i|
              photo = make_photo(i, photos.size + 1)
              photos << photo if photo
            end
            if photos.empty?
              unless @skipped.empty?
                what = count == 1 ? 'the photo could not be drawn' : "none of the #{count} photos could be drawn"
                raise "#{what}: #{@skipped.join('; ')}"
              end

              raise 'no photo was chosen.'
            end
            pages = (photos.size + @per_page - 1) / @per_page
            (1..pages).each { |page| write_index(page, pages, photos) }
            photos.each_with_index { |p, k| write_photo_page(p, photos[k - 1], photos[k + 1], k.zero?) }
            move_in
            photos.size
          rescue StandardError
            FileUtils.rm_rf(@stage)
            Dir.rmdir(@folder) if made && Dir.empty?(@folder)
            raise
          ensure
            FileUtils.rm_rf(@stage)
          end
        end

        # The written files into the folder, the index pages last: the gallery opens
        # only once all it links is there. A file that cannot go in takes back those
        # moved before it.
        def move_in
          moved = []
          Dir.children(@stage).sort_by { |n| [n.start_with?('index') ? 1 : 0, n] }.each do |n|
            target = File.join(@folder, n)
            begin
              File.rename(File.join(@stage, n), target)
            rescue SystemCallError => e
              moved.each { |m| FileUtils.rm_f(m) }
              raise "#{target} could not be written (#{e.message.sub(/ @ .*/, '')})"
            end
            moved << target
          end
        end

        # The photo's entry, numbered `n` in the gallery; nil (and named in
        # `skipped`) when the program cannot draw it.
        def make_photo(i, n)
          page = (n - 1) / @per_page + 1
          @bridge.set_vars(i, { 'page_num' => page })
          image = format('image%04d.jpg', n)
          thumb = format('thumb%04d.jpg', n)
          opts = { 'jpeg_quality' => @quality, 'apply_crop' => true, 'convert_to_srgb' => true }
          begin
            w, h = @bridge.generate_scaled_jpeg(i, File.join(@stage, image), @size, @size, opts)
            tw, th = @bridge.generate_scaled_jpeg(i, File.join(@stage, thumb), @thumb, @thumb,
                                                  opts.merge('is_thumbnail' => true))
          rescue StandardError => e
            [image, thumb].each { |f| FileUtils.rm_f(File.join(@stage, f)) }
            @skipped << e.message
            return nil
          end
          { index: n, page: page, name: @bridge.get_image_filename(i).to_s,
            caption: @bridge.expand_vars(@caption, i).to_s, image: image, thumb: thumb,
            w: w.to_i, h: h.to_i, tw: tw.to_i, th: th.to_i }
        end

        def head(title)
          "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n" \
            "<title>#{h(title)}</title>\n<style>body{font-family:sans-serif;background:#222;color:#eee}" \
            "a{color:#9cf}.cell{display:inline-block;margin:8px;vertical-align:top}" \
            ".name{max-width:#{@thumb}px;font-size:small}</style>\n</head>\n<body>\n"
        end

        def write(name, text)
          File.write(File.join(@stage, name), text)
        end

        def write_index(page, pages, photos)
          out = head(@title) + "<h1>#{h(@title)}</h1>\n<div>\n"
          photos.select { |p| p[:page] == page }.each do |p|
            out << "<div class=\"cell\"><a href=\"#{h(photo_page(p[:index]))}\"><img src=\"#{h(p[:thumb])}\" " \
                   "width=\"#{p[:tw]}\" height=\"#{p[:th]}\" alt=\"#{h(p[:name])}\"></a>" \
                   "<div class=\"name\">#{h(p[:name])}</div></div>\n"
          end
          out << "</div>\n"
          if pages > 1
            out << "<p>\n"
            (1..pages).each do |n|
              out << (n == page ? "<strong>#{n}</strong>\n" : "<a href=\"#{page_name(n)}\">#{n}</a>\n")
            end
            out << "</p>\n"
          end
          write(page_name(page), out + "</body>\n</html>\n")
        end

        def write_photo_page(p, prev, nxt, first)
          out = head("#{@title} - #{p[:name]}")
          out << "<p><a href=\"#{page_name(p[:page])}\">Index</a>\n"
          out << "<a href=\"#{photo_page(prev[:index])}\">Previous</a>\n" unless first
          out << "<a href=\"#{photo_page(nxt[:index])}\">Next</a>\n" if nxt
          out << "</p>\n<img src=\"#{h(p[:image])}\" width=\"#{p[:w]}\" height=\"#{p[:h]}\" alt=\"#{h(p[:name])}\">\n"
          out << "<p>#{h(p[:caption])}</p>\n" unless p[:caption].empty?
          write(photo_page(p[:index]), out + "</body>\n</html>\n")
        end
      end
    end
  end
end
SK::Templates.register(:export, 'Basic', SK::ExportTemplates::Basic)
