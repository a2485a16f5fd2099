# Gallery template "Basic": index pages of thumbnails, one page per photo with
# its caption, and JPEG copies scaled by the program. Every text taken from the
# photos is escaped for HTML before it is written.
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
        end

        def h(text)
          SK::Html.escape(text)
        end

        def page_name(page)
          page == 1 ? 'index.html' : "index#{page}.html"
        end

        def photo_page(i)
          format('photo%04d.html', i)
        end

        def run
          Dir.mkdir(@folder) unless File.directory?(@folder)
          count = @bridge.num_export_images.to_i
          pages = [(count + @per_page - 1) / @per_page, 1].max
          photos = (1..count).map { |i| make_photo(i, (i - 1) / @per_page + 1) }
          (1..pages).each { |page| write_index(page, pages, photos) }
          photos.each_with_index { |p, k| write_photo_page(p, photos[k - 1], photos[k + 1], k.zero?) }
          count
        end

        def make_photo(i, page)
          @bridge.set_vars(i, { 'page_num' => page })
          image = format('image%04d.jpg', i)
          thumb = format('thumb%04d.jpg', i)
          opts = { 'jpeg_quality' => @quality, 'apply_crop' => true, 'convert_to_srgb' => true }
          w, h = @bridge.generate_scaled_jpeg(i, File.join(@folder, image), @size, @size, opts)
          tw, th = @bridge.generate_scaled_jpeg(i, File.join(@folder, thumb), @thumb, @thumb,
                                                opts.merge('is_thumbnail' => true))
          { index: i, page: page, name: @bridge.get_image_filename(i).to_s,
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
          path = File.join(@folder, name)
          File.write(path + '.tmp', text)
          File.rename(path + '.tmp', path)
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
